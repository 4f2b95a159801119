// The local database as the run's object root hands it to the layers above: the objects that
// read the school's settings and catalogue reach the one local connection through it. The
// object root implements it (with the interfaces of the layers above that extend it).
#pragma once

namespace tw {

class CTarveloDS;

class LocalObjects {
public:
    // The local connection; raises Error before the root opened it.
    virtual CTarveloDS& DS() = 0;
    virtual bool HasDS() const = 0;

protected:
    ~LocalObjects() = default;
};

}  // namespace tw
