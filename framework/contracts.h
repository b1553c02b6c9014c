// The call contracts through which a game state drives its systems.
#pragma once

namespace Brastel {

class IGameSystem {
public:
    virtual ~IGameSystem() = default;
};

class IIniting : public virtual IGameSystem {
public:
    virtual void OnInit() = 0;
};

class IUpdating : public virtual IGameSystem {
public:
    virtual void OnUpdate() = 0;
};

class IFixedUpdating : public virtual IGameSystem {
public:
    virtual void OnFixedUpdate() = 0;
};

class IDisposing : public virtual IGameSystem {
public:
    virtual void OnDispose() = 0;
};

}  // namespace Brastel
