# The one helper of halctl's end-to-end tables: each case is a row that runs a command line with
# bash in the table's scratch folder, halctl on the PATH, and checks its exit code, standard
# error and standard output. Sourced by run.sh; a table is a file of rows (and the fixtures they
# use), sourced after it.

# A value of OUT: standard output must be empty.
NOTHING='<nothing>'
# The most a row's standard error may hold, when a table sets it: no message repeats a long input.
STDERR_LIMIT=${STDERR_LIMIT:-}
rows_run=0
failed=0
# Cases this machine cannot run, each with the reason; run.sh reports them.
skipped=()

# skip REASON: the cases of this branch are left out, for REASON.
skip() {
  skipped+=("$1")
}

# holds FILE TEXT: FILE holds TEXT, or TEXT is empty; $NOTHING: FILE is empty.
holds() {
  if [[ $2 == "$NOTHING" ]]; then [[ ! -s $1 ]]; else [[ -z $2 ]] || grep -qF -- "$2" "$1"; fi
}

# report COMMAND WANTED: a failed row, with what the command wrote.
report() {
  echo "FAILED: ${1:0:300} -> $status (wanted $2)"
  echo "  stderr: $(head -c 600 err)"
  echo "  stdout: $(head -c 300 out)"
  failed=$((failed + 1))
}

# run_line COMMAND: runs COMMAND in the scratch folder, with a time limit that turns a hang into
# a failure; sets status.
run_line() {
  rows_run=$((rows_run + 1))
  timeout 60 bash -o pipefail -c "$1" > out 2> err < /dev/null
  status=$?
}

# row CODE ERR OUT COMMAND: COMMAND exits with CODE, its standard error holds ERR and its standard
# output OUT (each unchecked when empty).
row() {
  local code=$1 message=$2 output=$3 command=$4
  run_line "$command"
  if [[ $status -ne $code ]] || ! holds err "$message" || ! holds out "$output" ||
     [[ -n $STDERR_LIMIT && $(wc -c < err) -gt $STDERR_LIMIT ]]; then
    report "$command" "$code"
  fi
}

# exact CODE TEXT COMMAND: COMMAND exits with CODE and its standard output is TEXT, but for its
# final line feed (2>&1 in COMMAND takes standard error in).
exact() {
  local code=$1 text=$2 command=$3
  run_line "$command"
  if [[ $status -ne $code || "$(cat out)" != "$text" ]]; then report "$command" "$code"; fi
}

# lines_satisfy COUNT FILTER: standard input is COUNT lines of JSON, each satisfying the jq
# FILTER. For rows: halctl ... --json | lines_satisfy 1 '.brightness == 23'.
lines_satisfy() {
  local lines
  lines=$(cat)
  [[ $(printf '%s\n' "$lines" | grep -c .) -eq $1 ]] &&
    printf '%s\n' "$lines" | jq -e "$2" > /dev/null 2>&1 &&
    [[ $(printf '%s\n' "$lines" | jq -e "$2" | grep -vcx true) -eq 0 ]]
}
export -f lines_satisfy
