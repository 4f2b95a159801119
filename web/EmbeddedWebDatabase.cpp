#include "web/EmbeddedWebDatabase.h"

namespace tw {

EmbeddedWebDatabase::EmbeddedWebDatabase(std::filesystem::path programDir) : programDir_(std::move(programDir)) {}

void EmbeddedWebDatabase::SetDBName(const std::string& name) {
    if (name != name_) connection_.reset();  // the next statement opens the new file
    name_ = name;
}

std::filesystem::path EmbeddedWebDatabase::File() const {
    std::filesystem::path file(name_);
    return file.is_absolute() ? file : programDir_ / file;
}

SqliteConnection& EmbeddedWebDatabase::Open() {
    if (!connection_) connection_ = std::make_unique<SqliteConnection>(File(), SqliteConnection::Mode::OpenExisting);
    return *connection_;
}

Recordset EmbeddedWebDatabase::GetRecordset(const std::string& sql) { return Open().QueryNative(sql, true); }

CommandResult EmbeddedWebDatabase::ExecuteCommand(const std::string& sql) {
    int changed = Open().ExecuteNative(sql);
    return CommandResult{true, changed};
}

void EmbeddedWebDatabase::BeginBatch() {
    if (batchDepth_ == 0) Open().ExecuteNative("BEGIN");
    ++batchDepth_;
}

void EmbeddedWebDatabase::CommitBatch() {
    if (batchDepth_ == 0) return;
    if (--batchDepth_ == 0 && connection_) connection_->ExecuteNative("COMMIT");
}

void EmbeddedWebDatabase::RollbackBatch() {
    if (batchDepth_ == 0) return;
    batchDepth_ = 0;
    if (connection_) connection_->ExecuteNative("ROLLBACK");
}

}  // namespace tw
