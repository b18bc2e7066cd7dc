// A mutex with Enter and Leave, for the real-chip layer's queues and links.
#pragma once

#include <pthread.h>

class CGuard {
public:
    CGuard() { pthread_mutex_init(&m_cs, nullptr); }
    ~CGuard() { pthread_mutex_destroy(&m_cs); }
    CGuard(const CGuard &) = delete;
    CGuard &operator=(const CGuard &) = delete;

    void Enter() { pthread_mutex_lock(&m_cs); }
    void Leave() { pthread_mutex_unlock(&m_cs); }

private:
    pthread_mutex_t m_cs;
};

// Holds a CGuard for a scope.
class CGuardLock {
public:
    explicit CGuardLock(CGuard &g) : m_g(g) { m_g.Enter(); }
    ~CGuardLock() { m_g.Leave(); }
    CGuardLock(const CGuardLock &) = delete;
    CGuardLock &operator=(const CGuardLock &) = delete;

private:
    CGuard &m_g;
};
