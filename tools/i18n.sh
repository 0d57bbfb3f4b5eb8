#!/usr/bin/env bash
# The English translations (translations/<folder>_en.ts, one per top-level
# source folder; German is the source language).
#   update <folder>...  brings the folder's .ts up to date with its sources
#                       (new texts come as unfinished entries to fill in)
#   check               fails while a source text lacks its finished English
#                       translation, a folder with texts has no .ts, or
#                       lupdate cannot place a text; the .ts files stay as
#                       they are (the check works on a copy)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
lupdate=${LUPDATE:-/usr/lib/qt6/bin/lupdate}
python=${PYTHON:-/usr/bin/python3}

usage() {
    echo "usage: $0 update <folder>... | check" >&2
    exit 2
}

# Top-level folders with sources; tests, benchmarks and fuzz programs show
# the user nothing.
source_folders() {
    local d name
    for d in "$root"/*/; do
        name=$(basename "$d")
        case $name in tests | bench | fuzz | translations | build*) continue ;; esac
        [ -f "$d/CMakeLists.txt" ] && echo "$name"
    done
}

# lupdate of one folder into a .ts file; prints its diagnostics (a text it
# cannot place in a context), nothing when there are none.
run_lupdate() { # folder, ts
    local out
    out=$(cd "$root" && "$lupdate" -I "$root" -locations none -no-obsolete -source-language de \
        -target-language en "$1" -ts "$2" 2>&1) || {
        echo "$out" >&2
        return 1
    }
    grep -E '^[^ ]+:[0-9]+: ' <<<"$out" || true
}

# Lists the entries of a .ts file that have no finished translation
# (unfinished, empty, or a plural form left empty); prints "messages=N" first.
unfinished() { # ts
    "$python" - "$1" <<'PY'
import sys
import xml.etree.ElementTree as ET

root = ET.parse(sys.argv[1]).getroot()
messages = 0
for context in root.iter("context"):
    name = context.findtext("name", "")
    for message in context.iter("message"):
        messages += 1
        t = message.find("translation")
        forms = t.findall("numerusform") if t is not None else []
        texts = [f.text for f in forms] if forms else [t.text if t is not None else None]
        if t is None or t.get("type") in ("unfinished", "obsolete", "vanished") or not all(texts):
            source = message.findtext("source", "").replace("\n", "\\n")
            print(f"  {name}: \"{source}\"")
print(f"messages={messages}", file=sys.stderr)
PY
}

message_count() { # ts
    "$python" -c 'import sys, xml.etree.ElementTree as ET
print(sum(1 for _ in ET.parse(sys.argv[1]).getroot().iter("message")))' "$1"
}

update() {
    [ $# -gt 0 ] || usage
    local folder ts
    for folder in "$@"; do
        folder=${folder%/}
        [ -d "$root/$folder" ] || { echo "$folder: no such folder" >&2; exit 2; }
        ts=$root/translations/${folder}_en.ts
        run_lupdate "$folder" "$ts"
        local list
        list=$(unfinished "$ts" 2>/dev/null)
        if [ -n "$list" ]; then
            echo "translations/${folder}_en.ts: $(printf '%s\n' "$list" | wc -l) entries to translate:"
            printf '%s\n' "$list"
        else
            echo "translations/${folder}_en.ts: every entry translated"
        fi
    done
}

check() {
    local failed=0 folder ts copy diag list before after
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    cp "$root"/translations/*_en.ts "$tmp"/ 2>/dev/null || true
    for folder in $(source_folders); do
        ts=$root/translations/${folder}_en.ts
        copy=$tmp/${folder}_en.ts
        diag=$tmp/${folder}.diag
        run_lupdate "$folder" "$copy" >"$diag"
        if [ -s "$diag" ]; then
            echo "FAIL $folder: lupdate cannot place these texts (tr() outside a class with Q_OBJECT or Q_DECLARE_TR_FUNCTIONS?):"
            sed 's/^/  /' "$diag"
            failed=1
        fi
        if [ ! -f "$ts" ]; then
            after=$(message_count "$copy")
            [ "$after" -eq 0 ] && continue
            echo "FAIL $folder: $after texts but no translations/${folder}_en.ts (tools/i18n.sh update $folder)"
            failed=1
            continue
        fi
        before=$(message_count "$ts")
        after=$(message_count "$copy")
        list=$(unfinished "$copy" 2>/dev/null)
        if [ -n "$list" ]; then
            echo "FAIL $folder: $(printf '%s\n' "$list" | wc -l) texts without a finished English translation" \
                "(tools/i18n.sh update $folder, then translate):"
            printf '%s\n' "$list"
            failed=1
        else
            echo "ok   $folder: $after texts translated"
        fi
        [ "$after" -lt "$before" ] &&
            echo "     $folder: translations/${folder}_en.ts holds $((before - after)) entries the sources no longer have (tools/i18n.sh update $folder drops them)"
    done
    return $failed
}

case ${1:-} in
update)
    shift
    update "$@"
    ;;
check)
    check
    ;;
*) usage ;;
esac
