# Sourced by run.sh and test.sh, after `root` is set: the build trees of a clone belong to the
# clone's owner. A run as root (sudo scripts/test.sh, CI) in somebody else's clone gives the trees
# back when it ends, so that the owner's next run can rebuild them; a user who finds files of
# another user there (left by an older run) is told how to take them back, before anything fails
# half-way with "Permission denied".

# Stops, saying how to mend it, when BUILD_DIR holds files the running user cannot rebuild.
check_tree_owner() {
    local dir="$1" foreign
    [[ -d $dir && $(id -u) -ne 0 ]] || return 0
    foreign="$(find "$dir" -maxdepth 2 ! -user "$(id -u)" -print -quit 2>/dev/null)"
    [[ -n $foreign ]] || return 0
    echo "$(basename "$0"): $dir holds files of $(stat -c %U "$foreign"), left by a run as that" \
        "user, which $(id -un) cannot rebuild; take them back with:" >&2
    echo "  sudo chown -R $(id -un): $dir" >&2
    exit 1
}

# As root in a clone that is not root's: gives the build trees to the clone's owner.
give_trees_back() {
    [[ $(id -u) -eq 0 && $(stat -c %u "$root") -ne 0 && -d $root/build ]] || return 0
    chown -R --reference="$root" "$root/build" 2>/dev/null || true
}
