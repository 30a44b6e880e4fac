# Helpers shared by the build scripts; sourced, never run.
#
#   cupful_jobs                        how many jobs a build may run: CUPFUL_JOBS, or the cores
#   cupful_debian_entries              the machine's Debian archives, "URI SUITE" a line
#   cupful_fetch_sources APT DIR PKG…  fetches and unpacks Debian source packages into DIR

# CUPFUL_JOBS caps every parallel build and test run (a shared machine builds with fewer);
# unset, it is the number of cores.
cupful_jobs() {
  local n=${CUPFUL_JOBS:-}
  if [[ -z $n ]]; then
    nproc 2>/dev/null || echo 2
  elif [[ $n =~ ^[1-9][0-9]*$ ]]; then
    echo "$n"
  else
    echo "CUPFUL_JOBS must be a whole number of jobs above 0, not '$n'" >&2
    return 1
  fi
}

# The Debian archives the machine installs from, as apt itself reads its configuration (one-line
# sources.list or deb822 .sources files alike): the main component of each `deb` entry for this
# release's suites (bookworm, bookworm-updates, bookworm-security, …). Archives of other suites
# or components (other vendors') are left out.
cupful_debian_entries() {
  local codename
  codename=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
  codename=${codename:-bookworm}
  # --no-release-info: without it apt lists only the archives whose lists it has fetched.
  apt-get indextargets --no-release-info --format '$(TARGET_OF) $(REPO_URI) $(RELEASE) $(COMPONENT)' \
      'Created-By: Packages' 2>/dev/null |
    awk -v c="$codename" '$1 == "deb" && ($3 == c || index($3, c "-") == 1) && $4 == "main" { print $2, $3 }' |
    sort -u
}

# cupful_fetch_sources APT DIR PKG...: fetches the source packages with an apt configuration of
# its own under APT (a `deb-src` entry for each of the machine's Debian `deb` entries; the
# machine's apt setup is left untouched) and unpacks them into DIR. Output goes to APT/fetch.log;
# on failure its end is shown.
cupful_fetch_sources() {
  local apt=$1 dir=$2; shift 2
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$dir"
  local entries
  entries=$(cupful_debian_entries)
  if [[ -z $entries ]]; then
    echo "found no Debian archive in the machine's apt configuration to fetch source packages from" >&2
    return 1
  fi
  awk '{ print "deb-src", $1, $2, "main" }' <<< "$entries" > "$apt/sources.list"
  local -a opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
                 -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User=root)
  if ! { apt-get "${opts[@]}" -q update && (cd "$dir" && apt-get "${opts[@]}" -q source "$@"); } \
      > "$apt/fetch.log" 2>&1; then
    tail -20 "$apt/fetch.log" >&2
    echo "could not fetch the source packages: $*" >&2
    return 1
  fi
}
