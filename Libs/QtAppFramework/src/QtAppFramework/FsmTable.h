#pragma once

#include <list>
#include <memory>

class CFsm;
class CFsmSignal;

// A job of a state table.
class CFsmFunctor
{
public:
    virtual ~CFsmFunctor() = default;
    virtual void call(CFsm *poFsm, CFsmSignal *poSignal) = 0;
    virtual void execute(CFsm *poFsm, CFsmSignal *poSignal) = 0;
};

// One record of a transition block. The first record of a block is its header: the number
// of records that follow, the default next state and the default job.
struct SFsmTransition {
    int nSignalId;
    int nNextState;
    CFsmFunctor *poJob;
};

// One row per state: row n-1 describes state n.
struct SFsmStateDef {
    SFsmTransition *paTransitions;
    const char *pszName;
};

// Names for the trace; the table ends with a row whose id is 0.
struct SFsmSignalName {
    int nId;
    const char *pszName;
};

// A job that is a member function of the application's state-machine class T.
template <class T>
class CAppFunctor : public CFsmFunctor
{
public:
    using Member = void (T::*)(CFsmSignal *);

    explicit CAppFunctor(Member pfnMember) : m_pfnMember(pfnMember) {}
    void call(CFsm *poFsm, CFsmSignal *poSignal) override
    {
        (static_cast<T *>(poFsm)->*m_pfnMember)(poSignal);
    }
    void execute(CFsm *poFsm, CFsmSignal *poSignal) override { call(poFsm, poSignal); }
    virtual bool isEqual(Member pfnMember) const { return m_pfnMember == pfnMember; }
    virtual bool isNotEqual(Member pfnMember) const { return m_pfnMember != pfnMember; }

private:
    Member m_pfnMember;
};

// One functor per member function, owned here; a state-machine class fills its tables'
// job fields from its factory once.
template <class T>
class CAppFunctorFactory
{
public:
    using Member = typename CAppFunctor<T>::Member;

    // The factory of T's tables. Never destroyed: the tables are static, and a machine whose
    // owner is never deleted still runs jobs while the process destroys its statics at exit.
    static CAppFunctorFactory &shared()
    {
        static CAppFunctorFactory &s_oFactory = *new CAppFunctorFactory;
        return s_oFactory;
    }

    CFsmFunctor *getFunctor(Member pfnMember)
    {
        if (!pfnMember)
            return nullptr;
        for (const auto &poFunctor : m_oFunctors) {
            if (poFunctor->isEqual(pfnMember))
                return poFunctor.get();
        }
        m_oFunctors.push_back(std::make_unique<CAppFunctor<T>>(pfnMember));
        return m_oFunctors.back().get();
    }

private:
    std::list<std::unique_ptr<CAppFunctor<T>>> m_oFunctors;
};
