# Sourced by the set-up scripts: tells what Debian this machine is, and finds the Debian
# archive it already uses, so that no archive address is written into the repository.

# debianFamily [ROOT]: what the set-up makes of the system that the os-release(5) file under
# ROOT (by default /) describes, ROOT/etc/os-release or else ROOT/usr/lib/os-release:
# "debian12" for Debian 12, whose GLFW 3.3 is replaced from Debian 13; "debian" for another
# release of Debian or of a derivative, whose ID or ID_LIKE (a space-separated list) names
# debian or ubuntu, which get their own apt sources alone; "other" for the rest, and when
# there is no such file. The file is read, not sourced: the values these names take are
# words, perhaps quoted.
debianFamily() {
  local file=${1:-}/etc/os-release line name value id="" like="" codename="" word family=other words
  [ -e "$file" ] || file=${1:-}/usr/lib/os-release
  [ -r "$file" ] || { echo other; return 0; }
  while IFS= read -r line || [ -n "$line" ]; do
    name=${line%%=*}
    value=${line#*=}
    value=${value#[\"\']}
    value=${value%[\"\']}
    case $name in
      ID) id=$value ;;
      ID_LIKE) like=$value ;;
      VERSION_CODENAME) codename=$value ;;
    esac
  done <"$file"
  read -r -a words <<<"$id $like"
  for word in "${words[@]}"; do
    case $word in debian | ubuntu) family=debian ;; esac
  done
  [ "$id" != debian ] || [ "$codename" != bookworm ] || family=debian12
  echo "$family"
}

# debianArchive SUITE [APT_DIR]: prints the first URI of an enabled `deb` source in APT_DIR
# (default /etc/apt) that serves exactly SUITE with component main, read from deb822 *.sources
# and one-line sources.list / *.list files in the order apt reads them. Entries for other suites
# (bookworm-security, bookworm-updates) do not count, nor do archives signed by a key other than
# Debian's own, which are third-party ones. Returns 1 when there is none.
debianArchive() {
  local suite=$1 etc=${2:-/etc/apt} files=() f
  for f in "$etc/sources.list" "$etc"/sources.list.d/*.list "$etc"/sources.list.d/*.sources; do
    [ -f "$f" ] && files+=("$f")
  done
  [ ${#files[@]} -gt 0 ] || return 1
  awk -v suite="$suite" '
    function has(list, word,   n, i, w) {
      n = split(list, w, /[ \t]+/)
      for (i = 1; i <= n; i++) if (w[i] == word) return 1
      return 0
    }
    function debianKey(signedBy) { return signedBy == "" || signedBy ~ /debian-archive-/ }
    function take(uri) { if (uri != "") { print uri; found = 1; exit } }
    function stanzaEnd(   uris) {
      if (has(f["types"], "deb") && tolower(f["enabled"]) != "no" && has(f["suites"], suite) &&
          has(f["components"], "main") && debianKey(f["signed-by"])) {
        split(f["uris"], uris, /[ \t]+/)
        take(uris[1])
      }
      delete f
      field = ""
    }
    FNR == 1 { if (deb822) stanzaEnd(); deb822 = FILENAME ~ /\.sources$/ }
    deb822 && /^[ \t]*#/ { next }
    deb822 && /^[ \t]*$/ { stanzaEnd(); next }
    deb822 && /^[ \t]/ { if (field != "") f[field] = f[field] " " $0; next }
    deb822 {
      field = tolower(substr($0, 1, index($0, ":") - 1))
      value = substr($0, index($0, ":") + 1)
      gsub(/^[ \t]+|[ \t]+$/, "", value)
      f[field] = value
      next
    }
    /^[ \t]*(#|$)/ { next }
    {
      line = $0
      options = ""
      if (match(line, /\[[^]]*\]/)) {
        options = substr(line, RSTART + 1, RLENGTH - 2)
        line = substr(line, 1, RSTART - 1) " " substr(line, RSTART + RLENGTH)
      }
      n = split(line, w, /[ \t]+/)
      first = w[1] == "" ? 2 : 1
      signedBy = ""
      if (match(options, /signed-by=[^ \t]+/)) signedBy = substr(options, RSTART + 10, RLENGTH - 10)
      components = ""
      for (i = first + 3; i <= n; i++) components = components " " w[i]
      if (w[first] == "deb" && w[first + 2] == suite && has(components, "main") && debianKey(signedBy))
        take(w[first + 1])
    }
    END { if (deb822 && !found) stanzaEnd(); exit !found }
  ' "${files[@]}"
}
