// A worker thread that calls Task until it returns false or is stopped.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>

class CThreadBase {
public:
    CThreadBase() = default;
    virtual ~CThreadBase();
    CThreadBase(const CThreadBase &) = delete;
    CThreadBase &operator=(const CThreadBase &) = delete;

    // False when a thread runs already or none could be made.
    bool Start();
    void Stop();
    bool IsRunning() const { return m_bCreated; }
    // Every wait of the real-chip layer: 1 ms.
    static void Delay();

protected:
    virtual bool Task() = 0;
    size_t m_stack_size = 0;

private:
    static void *StartRoutine(void *arg);

    pthread_t m_thread{};
    bool m_bCreated = false;
    std::atomic<bool> m_bDone{false};
};
