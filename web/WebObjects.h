// What the web publisher reaches through the run's object root: the catalogue's queries, and
// of the run the program's folder (the settings file), the cloud database's name and the
// wrapper tests put around the cloud database component. The object root implements it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "queries/QueryObjects.h"

namespace tw {

class WebDatabase;

// Puts a component of the caller's around the cloud database component (tests inject faults
// this way); the identity when empty.
using WebDatabaseWrapper = std::function<std::unique_ptr<WebDatabase>(std::unique_ptr<WebDatabase>)>;

class WebObjects : public QueryObjects {
public:
    virtual const std::filesystem::path& ProgramFolder() const = 0;
    // The run's cloud database name, as the settings file gave it.
    virtual const std::string& WebDatabaseName() const = 0;
    virtual const WebDatabaseWrapper& WrapWebDatabase() const = 0;

protected:
    ~WebObjects() = default;
};

}  // namespace tw
