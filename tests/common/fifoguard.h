// Running code that must not block on a FIFO: a hang becomes a failed test
// instead of a stuck run.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

// Runs body on a thread of its own; true when it ended within limit. A body
// still waiting in an open or a read of one of the FIFOs afterwards is set
// free (a writer comes and goes), so that the test can end and report.
inline bool finishes_within(std::chrono::milliseconds limit, const std::vector<std::string> &fifos,
                            const std::function<void()> &body)
{
    std::promise<void> done;
    std::future<void> ended = done.get_future();
    std::thread t([&] {
        body();
        done.set_value();
    });
    const bool intime = ended.wait_for(limit) == std::future_status::ready;
    while (ended.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        for (const std::string &p : fifos) {
            const int fd = open(p.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    t.join();
    return intime;
}
