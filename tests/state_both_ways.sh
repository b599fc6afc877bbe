# Sourced by the scripts that hold another build against the x86-64 Linux build
# (tests/windows/check_against_linux.sh, tests/arm64/check_against_x86_64.sh): a saved state carried
# between the two, both ways. The sourcing script defines other_exchange, the other build's
# vst3_state_exchange run as that build needs (under Wine, under qemu-user), before calling.

# check_states_both_ways EXCHANGE BUNDLE OTHER_BUNDLE NAME OTHER_NAME SCRATCH: each build saves the
# same values; each restores the other's state to the values the reference restores from its own.
check_states_both_ways() {
    local exchange=$1 bundle=$2 other_bundle=$3 name=$4 other_name=$5 scratch=$6
    local values=(12.5 37.3 62.9 99.1)
    "$exchange" save "$bundle" "$scratch/reference.state" "${values[@]}"
    other_exchange save "$other_bundle" "$scratch/other.state" "${values[@]}"
    if cmp -s "$scratch/reference.state" "$scratch/other.state"; then
        echo "both builds save the same $(stat -c %s "$scratch/reference.state") bytes"
    else
        echo "note: the two builds save different bytes"
    fi
    local expected reference_in_other other_in_reference
    expected=$("$exchange" load "$bundle" "$scratch/reference.state")
    reference_in_other=$(other_exchange load "$other_bundle" "$scratch/reference.state" | tr -d '\r')
    other_in_reference=$("$exchange" load "$bundle" "$scratch/other.state")
    [ "$reference_in_other" = "$expected" ] \
        || { printf 'FAIL: the %s state restored on %s as\n%s\nnot\n%s\n' "$name" "$other_name" "$reference_in_other" "$expected"; exit 1; }
    [ "$other_in_reference" = "$expected" ] \
        || { printf 'FAIL: the %s state restored on %s as\n%s\nnot\n%s\n' "$other_name" "$name" "$other_in_reference" "$expected"; exit 1; }
    echo "restored the same four values both ways:" $expected
}
