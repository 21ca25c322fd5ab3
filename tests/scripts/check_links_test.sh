#!/usr/bin/env bash
# Runs scripts/check-links over a scratch tree of Markdown files and checks
# which links it calls dead: missing files and headings are, links inside
# code, to other sites and to headings GitHub would name so are not.
#
#   tests/scripts/check_links_test.sh CHECK_LINKS_SCRIPT
set -uo pipefail

check=${1:?check-links script}
source "$(dirname "$0")/test_support.sh"

mkdir -p "$work/docs"
cat >"$work/README.md" <<'MD'
# Top

[page](docs/page.md) [heading](docs/page.md#two-words-here) [self](#top)
[site](https://example.org/missing.md) [folder](docs)
[gone](docs/gone.md) [no heading](docs/page.md#nowhere) [no self](#bottom)
`[in a code span](docs/span.md)`

    [in an indented block](docs/indented.md)

```
[in a fence](docs/fenced.md)
```
MD
cat >"$work/docs/page.md" <<'MD'
# Page

## Two words, here!

## Two words, here!

[back](../README.md#top) [second of two](#two-words-here-1) [up and gone](../GONE.md)
MD

out=$("$check" "$work")
status=$?
[ "$status" -eq 1 ] || fail "exit status $status with dead links, wanted 1"
expected=$'README.md:5: docs/gone.md: no such file
README.md:5: docs/page.md#nowhere: no heading "#nowhere" there
README.md:5: #bottom: no heading "#bottom" there
docs/page.md:7: ../GONE.md: no such file
4 dead link(s)'
[ "$out" == "$expected" ] || fail "dead links reported:"$'\n'"$out"$'\n'"wanted:"$'\n'"$expected"

# The same tree with the dead links taken out passes.
sed -i '5d' "$work/README.md"
sed -i 's| \[up and gone\](../GONE.md)||' "$work/docs/page.md"
out=$("$check" "$work")
status=$?
[ "$status" -eq 0 ] || fail "exit status $status on a clean tree: $out"

finish check-links
