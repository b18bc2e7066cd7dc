// JSON reading for the single-step runner.

#include "cpustep_json.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

// Null covers both a value that is not an object and an absent key, so a caller needs one test.
// The pointer leads into this value's own map and lasts only as long as that entry.
const JsonValue *JsonValue::get(const std::string &key) const {
    if (kind != OBJECT) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &it->second;
}

namespace {

// Nesting beyond this is refused rather than recursing without bound.
constexpr int kMaxDepth = 64;

// A recursive descent parser over one shared cursor: each successful method leaves pos just past
// what it consumed, and a false return ends the whole parse. The text is held by reference and
// must outlive the parser.
struct Parser {
    const std::string &s;
    size_t pos = 0;
    std::string err;

    void skip_ws() {
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\n' || s[pos] == '\r')) pos++;
    }
    bool fail(const char *what) {
        // The first message is kept, with the offset where pos stood at that moment.
        if (err.empty()) err = std::string(what) + " at offset " + std::to_string(pos);
        return false;
    }
    bool literal(const char *word) {
        const size_t n = strlen(word);
        // compare stops at the end of the text, so a cut-off "tru" is unequal to "true" and fails
        // instead of reading past the end.
        if (s.compare(pos, n, word) != 0) return fail("bad literal");
        pos += n;
        return true;
    }
    // The caller has already seen the opening quote at pos. Characters are appended to *out, and
    // the closing quote is consumed but not stored.
    bool string(std::string *out) {
        pos++;  // opening quote
        while (pos < s.size()) {
            const char c = s[pos++];
            if (c == '"') return true;
            if (c != '\\') {
                out->push_back(c);
                continue;
            }
            if (pos >= s.size()) break;
            const char e = s[pos++];
            switch (e) {
            case '"': case '\\': case '/': out->push_back(e); break;
            case 'b': out->push_back('\b'); break;
            case 'f': out->push_back('\f'); break;
            case 'n': out->push_back('\n'); break;
            case 'r': out->push_back('\r'); break;
            case 't': out->push_back('\t'); break;
            case 'u': {
                if (pos + 4 > s.size()) return fail("bad escape");
                const unsigned long cp = strtoul(s.substr(pos, 4).c_str(), nullptr, 16);
                pos += 4;
                // names are ASCII; other code points are kept as '?'
                out->push_back(cp < 0x80 ? (char)cp : '?');
                break;
            }
            default:
                return fail("bad escape");
            }
        }
        return fail("unterminated string");
    }
    bool number(JsonValue *v) {
        const char *start = s.c_str() + pos;
        char *end = nullptr;
        v->kind = JsonValue::NUMBER;
        v->num = strtod(start, &end);
        if (end == start) return fail("bad number");
        // strtod reports where it stopped, and that distance moves the cursor to the first
        // character after the number.
        pos += (size_t)(end - start);
        return true;
    }
    // Picks the kind from the first character and calls itself for members and elements with depth
    // + 1. The outermost value has depth 0, so a scalar inside 64 arrays is accepted and one
    // inside 65 is refused.
    bool value(JsonValue *v, int depth) {
        if (depth > kMaxDepth) return fail("nesting too deep");
        skip_ws();
        if (pos >= s.size()) return fail("unexpected end");
        const char c = s[pos];
        if (c == '{') {
            v->kind = JsonValue::OBJECT;
            pos++;
            skip_ws();
            if (pos < s.size() && s[pos] == '}') {
                pos++;
                return true;
            }
            for (;;) {
                skip_ws();
                // The loop also comes back here after a comma, so {"a":1,} fails because a key
                // must follow.
                if (pos >= s.size() || s[pos] != '"') return fail("expected key");
                std::string key;
                if (!string(&key)) return false;
                skip_ws();
                if (pos >= s.size() || s[pos] != ':') return fail("expected ':'");
                pos++;
                // The member is parsed in place in the map, whose entries do not move when others
                // are added.
                if (!value(&v->obj[key], depth + 1)) return false;
                skip_ws();
                if (pos < s.size() && s[pos] == ',') {
                    pos++;
                    continue;
                }
                if (pos < s.size() && s[pos] == '}') {
                    pos++;
                    return true;
                }
                return fail("expected ',' or '}'");
            }
        }
        if (c == '[') {
            v->kind = JsonValue::ARRAY;
            pos++;
            skip_ws();
            if (pos < s.size() && s[pos] == ']') {
                pos++;
                return true;
            }
            for (;;) {
                // The element is added first and filled in place. The reference from back() stays
                // valid because this vector grows again only after the element is complete.
                v->arr.emplace_back();
                if (!value(&v->arr.back(), depth + 1)) return false;
                skip_ws();
                if (pos < s.size() && s[pos] == ',') {
                    pos++;
                    continue;
                }
                if (pos < s.size() && s[pos] == ']') {
                    pos++;
                    return true;
                }
                return fail("expected ',' or ']'");
            }
        }
        if (c == '"') {
            v->kind = JsonValue::STRING;
            return string(&v->str);
        }
        if (c == 't') {
            v->kind = JsonValue::BOOL;
            v->b = true;
            return literal("true");
        }
        if (c == 'f') {
            v->kind = JsonValue::BOOL;
            return literal("false");
        }
        if (c == 'n') return literal("null");
        // Every other character ends up here, so a stray one, such as the ']' in [1,], is reported
        // as a bad number.
        return number(v);
    }
};

}  // namespace

// *out is emptied first and may hold a partial tree after a failure; *error is written only on
// failure.
bool json_parse(const std::string &text, JsonValue *out, std::string *error) {
    Parser p{text, 0, {}};
    *out = JsonValue();
    if (!p.value(out, 0)) {
        *error = p.err;
        return false;
    }
    // White space may follow the value but nothing else: "[] x" fails at offset 3.
    p.skip_ws();
    if (p.pos != text.size()) {
        *error = "trailing data at offset " + std::to_string(p.pos);
        return false;
    }
    return true;
}

bool cpustep_readfile(const char *path, std::string *out, std::string *error) {
    // sample files are a few megabytes; refuse anything that inflates past this
    constexpr size_t kMaxSize = 512u << 20;
    gzFile f = gzopen(path, "rb");
    if (!f) {
        *error = "cannot open";
        return false;
    }
    out->clear();
    char buf[65536];
    for (;;) {
        const int n = gzread(f, buf, sizeof(buf));
        // gzerror's text belongs to the stream, so it is copied into *error before gzclose
        // releases it.
        if (n < 0) {
            int code;
            *error = gzerror(f, &code);
            gzclose(f);
            return false;
        }
        if (n == 0) break;
        // Tested before appending, so *out never exceeds the limit; a file of exactly 536870912
        // bytes still passes.
        if (out->size() + (size_t)n > kMaxSize) {
            *error = "file too large";
            gzclose(f);
            return false;
        }
        out->append(buf, (size_t)n);
    }
    gzclose(f);
    return true;
}
