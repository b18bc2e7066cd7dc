// Runs vq7headless and collects the bytes the guest wrote to port E9h.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

inline std::vector<int> headless_e9(const std::string &args) {
    const std::string cmd = std::string(VQ7_BINARY_DIR) + "/bin/vq7headless --frames 300 --log-port 0xe9 " + args;
    std::vector<int> out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char line[256];
    while (fgets(line, sizeof(line), p)) {
        unsigned port, value;
        if (sscanf(line, "port=0x%x value=0x%x", &port, &value) == 2 && port == 0xe9) out.push_back(int(value));
    }
    pclose(p);
    return out;
}
