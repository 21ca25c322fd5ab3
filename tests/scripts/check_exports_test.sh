#!/usr/bin/env bash
# Runs packaging/check/check-exports on a small installed package made here:
# a header declaring one of each kind of declaration, and a library that
# exports some, hides some and leaves some out. Exactly the ones a host
# could not link must be named, and a package without them must pass.
#
#   tests/scripts/check_exports_test.sh CHECK_EXPORTS C++_COMPILER
set -uo pipefail

check=${1:?check-exports script}
cxx=${2:-c++}
source "$(dirname "$0")/test_support.sh"
mkdir -p "$work/include/fixture"

cat >"$work/include/fixture/Api.h" <<'EOF'
#pragma once
#define API __attribute__((visibility("default")))
#define HIDDEN __attribute__((visibility("hidden")))

API int Exported(int);
HIDDEN int Hidden(int);
int NeverDefined(int);
inline int InlineHere(int x) { return x + 1; }
int DefinedBelow(int);
inline int DefinedBelow(int x) { return x; }
template <typename T> T TemplateOnly(T);
extern "C" API int CExported(void);
extern "C" HIDDEN int CHidden(void);
extern API int exportedCount;
extern HIDDEN int hiddenCount;
int Overloaded(int);
API int Overloaded(float);

namespace space {
HIDDEN void InSpace();
}

struct API Record {
    int value;
    Record();
    explicit Record(int);
    ~Record();
    int Get() const;
    int Inline() const { return value; }
    int OutOfLineInline() const;
    static int instances;
    Record(const Record&) = default;
    Record& operator=(const Record&) = delete;
};
inline int Record::OutOfLineInline() const { return value; }

// Like a record whose constructor lives in a hidden-by-default library.
struct Plain {
    int value;
    Plain();
    ~Plain();
    bool operator==(const Plain&) const;
    static int count;
    virtual void Pure() = 0;
};

class Interface {
public:
    virtual void Call() = 0;
    virtual int Twice(int x) { return 2 * x; }

protected:
    ~Interface() = default;
};

template <typename T> struct Box {
    T Get() const;
};
EOF

cat >"$work/fixture.cpp" <<'EOF'
#include "fixture/Api.h"
int Exported(int x) { return x; }
int Hidden(int x) { return x; }
extern "C" int CExported(void) { return 1; }
extern "C" int CHidden(void) { return 2; }
int exportedCount = 3;
int hiddenCount = 4;
int Overloaded(int x) { return x; }
int Overloaded(float x) { return int(x); }
void space::InSpace() {}
Record::Record() : value(0) {}
Record::Record(int v) : value(v) {}
Record::~Record() {}
int Record::Get() const { return value; }
int Record::instances = 0;
Plain::Plain() : value(0) {}
Plain::~Plain() {}
bool Plain::operator==(const Plain& other) const { return value == other.value; }
int Plain::count = 0;
EOF

# The library as the module is built: hidden unless marked.
if ! "$cxx" -std=c++20 -shared -fPIC -fvisibility=hidden -I"$work/include" "$work/fixture.cpp" \
  -o "$work/libfixture.so" 2>"$work/compile.log"; then
  cat "$work/compile.log"
  exit 1
fi

# What a host cannot link, as the check names them.
unresolved=(
  "Hidden(int)"
  "NeverDefined(int)"
  "CHidden()"
  "hiddenCount"
  "Overloaded(int)"
  "space::InSpace()"
  "Plain::Plain()"
  "Plain::~Plain()"
  "Plain::operator==(const Plain &)"
  "Plain::count"
)
"$check" "$work/include" "$work/libfixture.so" -- -std=c++20 -I"$work/include" >"$work/out" 2>"$work/err"
status=$?
((status == 1)) || fail "the check exited $status, wanted 1"
for name in "${unresolved[@]}"; do
  grep -qF ": $name is declared but" "$work/err" || fail "$name was not named"
done
named=$(grep -c " is declared but " "$work/err")
((named == ${#unresolved[@]})) || fail "$named names, wanted ${#unresolved[@]}:" "$(cat "$work/err")"
grep -q "^check-exports: 9 of 19 declared symbols exported$" "$work/out" ||
  fail "the count line: $(cat "$work/out")"

# Nothing hidden and nothing left undefined: the same package passes.
sed -i -e '/^int NeverDefined(int);$/d' -e 's/^#define HIDDEN .*/#define HIDDEN/' "$work/include/fixture/Api.h"
if ! "$cxx" -std=c++20 -shared -fPIC -I"$work/include" "$work/fixture.cpp" -o "$work/libwhole.so" \
  2>"$work/compile.log"; then
  cat "$work/compile.log"
  exit 1
fi
if ! "$check" "$work/include" "$work/libwhole.so" -- -std=c++20 -I"$work/include" >"$work/out" 2>"$work/err"; then
  fail "a package exporting everything it declares was refused: $(cat "$work/err")"
fi

# A header that does not parse, or a folder with no declaration, is no pass.
echo "int Broken(" >"$work/include/fixture/Broken.h"
"$check" "$work/include" "$work/libwhole.so" -- -std=c++20 -I"$work/include" >/dev/null 2>&1
status=$?
((status == 2)) || fail "a header that does not parse gave $status, wanted 2"
mkdir -p "$work/empty"
"$check" "$work/empty" "$work/libwhole.so" -- -std=c++20 >/dev/null 2>&1
status=$?
((status == 2)) || fail "a folder without headers gave $status, wanted 2"

finish check_exports_test
