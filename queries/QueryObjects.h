// What the catalogue's queries reach through the run's object root: the local connection,
// the configuration, each other, the user interface (the hourglass during long reads) and the
// one run flag they depend on. The object root implements it.
#pragma once

#include <cstdint>

#include "localdb/LocalObjects.h"
#include "platform/View.h"

namespace tw {

class CConfigurazione;
class CDBQuery;
class CDBListinoCorsi;
class CDBCorsi;
class CDBAgenzie;

class QueryObjects : public LocalObjects {
public:
    virtual CConfigurazione& Configurazione() = 0;
    virtual CDBQuery& DBQuery() = 0;
    virtual CDBCorsi& DBCorsi() = 0;
    virtual CDBListinoCorsi& DBListinoCorsi() = 0;
    virtual CDBAgenzie& DBAgenzie() = 0;
    virtual View& RunView() = 0;
    // The run's number of cycles: 2 when the school has a second web identity.
    virtual int16_t NumeroCicli() const = 0;

protected:
    ~QueryObjects() = default;
};

}  // namespace tw
