// Errors raised by the platform layer and the data layers above it.
//
// `Error` stands for a run-time error of the original platform: a conversion that cannot be
// made, a closed recordset used, a row that is not there. `DbError` adds the database
// driver's own words and codes so that callers and logs can tell what the server said.
#pragma once

#include <stdexcept>
#include <string>

namespace tw {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& what) : std::runtime_error(what) {}
};

class DbError : public Error {
public:
    // `state` is the SQLSTATE for ODBC drivers or the extended result name for SQLite;
    // `native` is the driver's numeric code.
    DbError(const std::string& what, std::string state, long native)
        : Error(what), state_(std::move(state)), native_(native) {}
    const std::string& state() const { return state_; }
    long native() const { return native_; }

private:
    std::string state_;
    long native_;
};

// Raised to end the program at once with an exit status: the run's way out of deep calls,
// from any layer. Not an Error, so that nothing on the way swallows it. `message` is what the
// user was told (a start-up failure's text with its cause), for the unattended report; empty
// when nothing was said.
struct EndProgram {
    int status;
    std::string message;
};

}  // namespace tw
