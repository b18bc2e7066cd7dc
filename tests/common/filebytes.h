// Whole files as bytes, for tests that load guest programs or take files apart.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/vq7types.h"

using Bytes = std::vector<UINT8>;

// The file's bytes; none when it cannot be read.
inline Bytes readbytes(const std::string &path)
{
    Bytes data;
    FILE *fp = std::fopen(path.c_str(), "rb");
    if (fp == nullptr) {
        return data;
    }
    UINT8 buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), fp)) > 0) {
        data.insert(data.end(), buf, buf + n);
    }
    std::fclose(fp);
    return data;
}

inline void writebytes(const std::string &path, const Bytes &data)
{
    FILE *fp = std::fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr) << path;
    ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), fp), data.size());
    std::fclose(fp);
}

inline UINT32 rd32(const Bytes &b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((UINT32)b[at + 3] << 24);
}

inline void wr32(Bytes &b, size_t at, UINT32 v)
{
    for (int i = 0; i < 4; i++) {
        b[at + i] = (UINT8)(v >> (i * 8));
    }
}
