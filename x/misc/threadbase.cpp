// The worker thread of the real-chip layer's senders.
#include "x/misc/threadbase.h"

#include <time.h>

CThreadBase::~CThreadBase()
{
    Stop();
}

bool CThreadBase::Start()
{
    if (m_bCreated) {
        return false;
    }
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        return false;
    }
    if (m_stack_size != 0) {
        pthread_attr_setstacksize(&attr, m_stack_size);
    }
    // Cleared before pthread_create because the new thread tests it at once; a flag left from the
    // last Stop would end the loop before any Task call.
    m_bDone = false;
    const bool made = pthread_create(&m_thread, &attr, StartRoutine, this) == 0;
    pthread_attr_destroy(&attr);
    m_bCreated = made;
    return made;
}

// Waits for the running Task call to return. A thread whose Task returned false still counts as
// created, so it too needs this join before Start works again.
void CThreadBase::Stop()
{
    if (m_bCreated) {
        m_bDone = true;
        pthread_join(m_thread, nullptr);
        m_bCreated = false;
    }
}

void CThreadBase::Delay()
{
    const timespec ts = {0, 1000000};
    nanosleep(&ts, nullptr);
}

void *CThreadBase::StartRoutine(void *arg)
{
    CThreadBase *self = static_cast<CThreadBase *>(arg);
    while (!self->m_bDone.load(std::memory_order_relaxed)) {
        if (!self->Task()) {
            break;
        }
    }
    return nullptr;
}
