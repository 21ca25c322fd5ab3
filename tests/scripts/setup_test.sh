#!/usr/bin/env bash
# Runs scripts/setup against stand-ins for the package tools (dpkg-query,
# apt-get, id, sudo, sleep) on a PATH holding nothing else, and checks what
# it asks the package manager for and what it tells the user.
#
#   tests/scripts/setup_test.sh SETUP_SCRIPT
set -uo pipefail

setup=${1:?setup script}
source "$(dirname "$0")/test_support.sh"

# The stand-ins read their behaviour from files in $work and log their calls.
make_stubs() {
  local bin=$1
  mkdir -p "$bin"
  ln -s "$(command -v bash)" "$bin/bash"
  ln -s "$(command -v env)" "$bin/env"
  cat >"$bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
# -W -f=FORMAT PACKAGE...: everything is installed but the packages listed
# in $STUB_DIR/missing, which get dpkg's answer for a package it knows of
# but has not installed.
mapfile -t missing <"$STUB_DIR/missing"
for name in "$@"; do
  [[ "$name" == -* ]] && continue
  state="install ok installed"
  for p in "${missing[@]}"; do [[ "$p" == "$name" ]] && state="unknown ok not-installed"; done
  echo "$name $state"
done
STUB
  cat >"$bin/id" <<'STUB'
#!/usr/bin/env bash
echo "$STUB_UID"
STUB
  cat >"$bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-} $*" >>"$STUB_DIR/calls"
# The first $STUB_DIR/busy updates find the lists locked.
if [[ " $* " == *" update "* ]] && read -r busy <"$STUB_DIR/busy" && ((busy > 0)); then
  echo $((busy - 1)) >"$STUB_DIR/busy"
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 7 (apt-get)" >&2
  exit 100
fi
exit 0
STUB
  cat >"$bin/sudo" <<'STUB'
#!/usr/bin/env bash
echo "sudo" >>"$STUB_DIR/calls"
exec "$@"
STUB
  cat >"$bin/sleep" <<'STUB'
#!/usr/bin/env bash
echo "sleep $*" >>"$STUB_DIR/calls"
STUB
  chmod +x "$bin"/*
}

# One set of stand-ins without sudo, one with it.
make_stubs "$work/bin-sudo"
cp -a "$work/bin-sudo" "$work/bin"
rm "$work/bin/sudo"

# run NAME UID SUDO(yes|no) BUSY_UPDATES MISSING...: runs setup, leaving its
# status in $status, its output in $output and the stand-ins' calls in $calls.
run() {
  local name=$1 uid=$2 with_sudo=$3 busy=$4
  shift 4
  local dir="$work/$name" bin="$work/bin-sudo"
  [[ "$with_sudo" == yes ]] || bin="$work/bin"
  mkdir -p "$dir"
  printf '%s\n' "$@" >"$dir/missing"
  echo "$busy" >"$dir/busy"
  : >"$dir/calls"
  output=$(PATH="$bin" STUB_DIR="$dir" STUB_UID="$uid" "$bin/bash" "$setup" 2>&1)
  status=$?
  calls=$(<"$dir/calls")
}

expect_status() { [[ "$status" == "$2" ]] || fail "$1: exit status $status, wanted $2; output: $output"; }
expect_in() { [[ "$3" == *"$2"* ]] || fail "$1: no \"$2\" in: $3"; }
expect_not_in() { [[ "$3" != *"$2"* ]] || fail "$1: \"$2\" in: $3"; }

# Nothing missing: nothing is asked of the package manager.
run complete 0 no 0
expect_status complete 0
[[ -z "$calls" ]] || fail "complete: the package tools were called: $calls"

# As root: the lists are updated, then only the missing packages installed,
# without questions, waiting for dpkg's lock.
run root 0 no 0 python3 llvm
expect_status root 0
expect_in root "DEBIAN_FRONTEND=noninteractive -o DPkg::Lock::Timeout=600 update" "$calls"
expect_in root "DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends python3 llvm" "$calls"
expect_not_in root "sudo" "$calls"
expect_not_in root "cmake" "$calls"

# Another update holds the lists twice over: setup waits, then goes on.
run busy 0 no 2 python3
expect_status busy 0
expect_in busy "waiting for it" "$output"
[[ $(grep -c " update" <<<"$calls") == 3 ]] || fail "busy: wanted 3 updates: $calls"
expect_in busy "install -y -qq --no-install-recommends python3" "$calls"

# The lists stay locked past the wait: setup fails with apt's own message
# and installs nothing.
export SETUP_LOCK_SECONDS=20
run locked 0 no 1000 python3
unset SETUP_LOCK_SECONDS
expect_status locked 1
expect_in locked "Could not get lock /var/lib/apt/lists/lock" "$output"
expect_not_in locked " install " "$calls"

# A user with sudo: the package tools run through it.
run user 1000 yes 0 llvm
expect_status user 0
expect_in user $'sudo\napt-get DEBIAN_FRONTEND=noninteractive' "$calls"
expect_in user "--no-install-recommends llvm" "$calls"

# A user without sudo: a clear message naming the packages, nothing run.
run nosudo 1000 no 0 python3 llvm
expect_status nosudo 1
expect_in nosudo "missing: python3 llvm" "$output"
expect_in nosudo "sudo is not installed" "$output"
expect_in nosudo "apt-get install --no-install-recommends python3 llvm" "$output"
expect_not_in nosudo "command not found" "$output"
[[ -z "$calls" ]] || fail "nosudo: the package tools were called: $calls"

finish "setup script"
