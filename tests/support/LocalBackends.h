// The local database backends the same test bodies run through: the SQLite file itself, and
// the same file through the SQLite3 ODBC driver (the local ODBC backend with its SQLite
// dialect). A fixture takes the backend as its parameter and writes [DataBase] Nome with
// LocalNome(); INSTANTIATE_LOCAL_BACKENDS(Fixture) runs its TEST_Ps through both.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace tw::test {

enum class LocalBackend { File, Odbc };

// [DataBase] Nome of the database `file` (in the program's folder `dir`) for the backend: the
// file's name, or the DSN-less string of the SQLite3 ODBC driver.
inline std::string LocalNome(LocalBackend backend, const std::filesystem::path& dir, const std::string& file) {
    if (backend == LocalBackend::File) return file;
    return "Driver=SQLite3;Database=" + (dir / file).string();
}

// Where the program says the database is, in messages and the run log.
inline std::string LocalTarget(LocalBackend backend, const std::filesystem::path& dir, const std::string& file) {
    if (backend == LocalBackend::File) return (dir / file).string();
    return "ODBC " + LocalNome(backend, dir, file);
}

inline std::string LocalBackendName(const ::testing::TestParamInfo<LocalBackend>& info) {
    return info.param == LocalBackend::File ? "File" : "Odbc";
}

// For GoogleTest's messages: the backend by name.
inline void PrintTo(LocalBackend backend, std::ostream* os) { *os << (backend == LocalBackend::File ? "File" : "Odbc"); }

}  // namespace tw::test

#define INSTANTIATE_LOCAL_BACKENDS(Fixture)                                                                      \
    INSTANTIATE_TEST_SUITE_P(Local, Fixture,                                                                     \
                             ::testing::Values(::tw::test::LocalBackend::File, ::tw::test::LocalBackend::Odbc), \
                             ::tw::test::LocalBackendName)
