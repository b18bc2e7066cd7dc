// A small JSON reader for the single-step sample files.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

struct JsonValue {
    enum Kind { NUL, BOOL, NUMBER, STRING, ARRAY, OBJECT } kind = NUL;
    bool b = false;
    double num = 0;
    std::string str;
    std::vector<JsonValue> arr;
    std::map<std::string, JsonValue> obj;

    const JsonValue *get(const std::string &key) const;
};

// Parses text; on a syntax error returns false and says where in *error.
bool json_parse(const std::string &text, JsonValue *out, std::string *error);

// Reads a whole file, gunzipping it when it is compressed; false when it
// cannot be read (or inflates beyond the size limit).
bool cpustep_readfile(const char *path, std::string *out, std::string *error);
