# Sourced by the benchmark scripts. On a virtual machine the host may run other guests
# on this one's processors; the time it takes ("steal" in /proc/stat) slows the runs on
# every thread more than single-threaded yardsticks and so moves the ratios. The
# scripts print the share it had while they measured.

# "TOTAL STEAL": the CPU time of all processors so far, and the part taken by the host.
steal_sample() {
    local cpu user nice system idle iowait irq softirq steal rest
    read -r cpu user nice system idle iowait irq softirq steal rest < /proc/stat
    echo "$((user + nice + system + idle + iowait + irq + softirq + steal)) $steal"
}

# The host's share of the CPU time since a sample, in per cent, one decimal.
steal_since() {
    local before=($1) now
    now=($(steal_sample))
    local total=$((now[0] - before[0])) taken=$((now[1] - before[1]))
    if ((total > 0)); then
        echo "$((taken * 1000 / total))" | sed 's/\(.\)$/.\1/; s/^\./0./'
    else
        echo "0.0"
    fi
}
