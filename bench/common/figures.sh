# Shared by the benchmark scripts (sourced).

# Ends the process and waits until it has gone.
stop() {
    kill "$1" 2>/dev/null || true
    while kill -0 "$1" 2>/dev/null; do sleep 0.05; done
}

# The median of the numbers on standard input, one a line, with DIGITS
# decimals (1 unless given).
median() {
    sort -n | awk -v digits="${1:-1}" '{a[NR]=$1}
        END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%." digits "f", m}'
}
