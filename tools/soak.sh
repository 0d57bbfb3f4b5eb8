#!/usr/bin/env bash
# Runs the real application under Xvfb at a full 1 Mbit/s bus (the simulated
# "load" source) for a while, with an "ID Liste" and a "Protokoll" receive
# list, the four instruments, a plot of 20 curves and a send list of 20 rows
# sent automatically. A CAN database names the load's message: the plot's
# curves and three instruments are its signals. Every 10 s it records resident memory, CPU, frames
# received and lost and the frames sent into a CSV, draws the CSV as a PNG
# and prints a verdict. Not part of the tests.
#
#   bash tools/soak.sh [minutes]     (default 60; needs a built build/)
#   bash tools/soak.sh --verdict CSV (the verdict of a run's figures again)
#
# Output in soak-out/ (or $SOAK_OUT): soak.csv, soak.png, the screenshots.
set -euo pipefail

minutes=${1:-60}
[ "$minutes" = --verdict ] && minutes=0
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUARVEL_BUILD_DIR:-$root/build}
out=${SOAK_OUT:-$root/soak-out}
display=${SOAK_DISPLAY:-:71}
rows=20
row_interval_ms=100
curves=${SOAK_CURVES:-20}   # 0 leaves the plot window out (to tell its cost apart)

# Verdict: nothing lost, CPU within 10 % of a core, memory flat over the
# last third (every bounded store full by then in a run of 15 min or more).
# The oscillogram keeps every value since it opened (8 bytes each, by
# design, for "Daten Speichern"); every frame of the load is its
# identifier's, so its share of the growth is told apart.
verdict() { # csv
    awk -F, -v rows="$rows" -v interval="$row_interval_ms" 'NR > 1 {
        n++; t[n] = $1; rss[n] = $2; cpu[n] = $3; total[n] = $4; lost = $6; rx[n] = $5; tx[n] = $8; sumcpu += $3
        if ($3 > maxcpu) maxcpu = $3
    }
    END {
        if (n < 3) { print "soak: too short for a verdict"; exit 1 }
        third = int(n * 2 / 3) + 1
        growth = rss[n] - rss[third]
        oscillogram = 8 * (total[n] - total[third]) / 1048576
        for (i = 2; i <= n; i++) { txsum += tx[i]; rxsum += rx[i] }
        expected = rows * 1000 / interval
        printf "samples %d over %d s\n", n, t[n]
        printf "memory: %.1f MB at the end, %.1f MB at %d s, growth over the last third %.1f MB\n", rss[n], rss[third], t[third], growth
        printf "        of which the oscillogram'"'"'s samples %.1f MB; beyond them %.1f MB\n", oscillogram, growth - oscillogram
        printf "CPU: mean %.2f %%, max %.2f %% of one core\n", sumcpu / n, maxcpu
        printf "received: %.0f frames/s on average; lost in total: %d\n", rxsum / (n - 1), lost
        printf "sent: %.1f frames/s on average (rows expect %.1f)\n", txsum / (n - 1), expected
        ok = lost == 0 && sumcpu / n <= 10 && growth - oscillogram <= 5 && txsum / (n - 1) >= 0.98 * expected
        print (ok ? "VERDICT: PASS" : "VERDICT: FAIL")
        exit ok ? 0 : 1
    }' "$1"
}

# bash tools/soak.sh --verdict soak.csv: the verdict of an earlier run's figures.
if [ "${1:-}" = --verdict ]; then
    verdict "$2"
    exit
fi

for tool in Xvfb xdotool gnuplot import; do
    command -v "$tool" >/dev/null || { echo "soak: $tool missing (apt install xvfb xdotool gnuplot-nox imagemagick)" >&2; exit 2; }
done
[ -x "$build/bin/can-quarvel" ] || { echo "soak: build first (bash tools/quarvel.sh run)" >&2; exit 2; }

mkdir -p "$out"
run=$(mktemp -d /tmp/quarvel-soak.XXXXXX)
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$run"
}
trap cleanup EXIT

# The application, its library and its files side by side in a folder of their own.
cp "$build/bin/can-quarvel" "$build/bin/libbrellapi.so" "$run/"
cp "$build/bin/readme.txt" "$run/" 2>/dev/null || true
cat > "$run/brellapi.ini" <<'EOF'
[Adapter1]
Serial=SOAK0001
Description=Volle Buslast
Source=load
LoadId=0x100
LoadDlc=8
EOF

# A database for the load's message: 20 signals over its eight bytes.
{
    printf 'VERSION ""\n\nBS_:\n\nBU_: Last\n\nBO_ 256 Last: 8 Last\n'
    for ((i = 0; i < 8; ++i)); do printf ' SG_ B%d : %d|8@1+ (1,0) [0|255] "" Vector__XXX\n' "$i" $((8 * i)); done
    for ((i = 0; i < 4; ++i)); do printf ' SG_ W%d : %d|16@1+ (0.01,0) [0|655.35] "V" Vector__XXX\n' "$i" $((16 * i)); done
    for ((i = 0; i < 2; ++i)); do printf ' SG_ L%d : %d|32@1- (0.5,-10) [-1073741834|1073741813.5] "rpm" Vector__XXX\n' "$i" $((32 * i)); done
    for ((i = 0; i < 6; ++i)); do printf ' SG_ M%d : %d|16@0+ (0.1,0) [0|6553.5] "km/h" Vector__XXX\n' "$i" $((8 * i + 7)); done
} > "$run/soak.dbc"

# The send list: 20 rows, each sent automatically every 100 ms.
{
    printf 'ID;DLC;D0;D1;D2;D3;D4;D5;D6;D7;Rem.;Zeit;Interval;Flag\r\n'
    for ((i = 0; i < rows; ++i)); do
        printf '%d;8;%d;0;0;0;0;0;0;0;0;0;%d;4\r\n' $((0x200 + i)) "$i" "$row_interval_ms"
    done
} > "$run/sendeliste.csv"

# The settings file opens every window at start. The load source counts up
# in its data bytes, so the curves and instruments move.
{
    printf '[Allgemein]\r\nLizenz=0\r\nDongleSerienNr=SOAK0001\r\n'
    printf '[CAN]\r\nBaudIdx=8\r\nListenOnly=0\r\n'
    printf '[Datenbanken]\r\nDatei0=%s\r\n' "$run/soak.dbc"
    printf '[AppliFenster]\r\nXPos=0\r\nYPos=0\r\nBreite=1580\r\nHoehe=1150\r\n'
    section() { printf '[MDIFormular%d]\r\nTyp=%s\r\nXPos=%d\r\nYPos=%d\r\nBreite=%d\r\nHoehe=%d\r\n' "$@"; }
    # The last section is restored first and ends up at the back.
    section 0 TEmpfangForm 0 0 560 330
    section 1 TEmpfangForm 0 340 560 330
    section 2 TSendenForm 570 0 720 330
    section 3 TAnalogInstrumentForm 1300 0 240 240
    printf 'NachrichtenID=256\r\nTerm=d1\r\nSignal=Last.B1\r\n'
    section 4 TOszillogrammForm 570 340 400 300
    printf 'NachrichtenID=256\r\nTerm=d1\r\nSignal=Last.B1\r\n'
    section 5 TWertAnzeigeForm 980 340 300 150
    printf 'NachrichtenID=256\r\nTerm=(d1 << 8) + d0\r\nSignal=Last.W0\r\n'
    section 6 TBitIndikatorForm 1300 380 240 300
    printf 'NachrichtenID=256\r\n'
    for ((i = 0; i < 8; ++i)); do printf 'LED%d=Bit %d;clLime;1;%d\r\n' "$i" "$i" "$i"; done
    if ((curves > 0)); then
        section 7 TSignalverlaufForm 0 680 1280 400
        printf 'Zeitfenster=60000\r\nKurven=%d\r\n' "$curves"
    fi
    names=(B0 B1 B2 B3 B4 B5 B6 B7 W0 W1 W2 W3 L0 L1 M0 M1 M2 M3 M4 M5)
    for ((i = 0; i < curves; ++i)); do
        printf 'Kurve%dQuelle=Signal\r\nKurve%dSignal=Last.%s\r\n' "$i" "$i" "${names[i % 20]}"
    done
} > "$run/can-quarvel.ini"

Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=$display
stats="$run/stats.txt"
# SOAK_WRAP runs it under a tool (heaptrack, perf record); the figures then
# measure the tool's process.
# shellcheck disable=SC2086
QUARVEL_SOAK_STATS="$stats" ${SOAK_WRAP:-} "$run/can-quarvel" >"$out/app.log" 2>&1 &
app=$!
win=""
for _ in $(seq 50); do
    win=$(xdotool search --name "CAN-Quarvel for Brell-CAN" 2>/dev/null | head -1) && [ -n "$win" ] && break
    sleep 0.2
done
[ -n "$win" ] || { echo "soak: the main window did not appear" >&2; exit 1; }
sleep 2

# Connect (F2), switch the first receive list to "Protokoll", load the send
# list and switch automatic sending on: by the positions the settings gave.
xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
xdotool key --window "$win" F2
sleep 1
geometry=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
read -r wx wy <<<"$geometry"
mdi_y=$(( wy + ${SOAK_MDI_TOP:-80} ))   # below menu and tool bar
click() { xdotool mousemove $((wx + $1)) $((mdi_y + $2)) click 1; sleep 0.5; }
click "${SOAK_PROTOKOLL_X:-100}" "${SOAK_PROTOKOLL_Y:-57}"        # "Protokoll" of the first list
click "${SOAK_OSZI_X:-587}" "${SOAK_OSZI_Y:-381}"                # "Aktiv" of the oscillogram
click "${SOAK_LADEN_X:-$((570 + 330))}" "${SOAK_LADEN_Y:-45}"      # "Laden" of the send list
sleep 1
xdotool type --delay 5 "$run/sendeliste.csv"
xdotool key Return
sleep 1
click "${SOAK_AUTO_X:-$((570 + 560))}" "${SOAK_AUTO_Y:-45}"        # "General Auto Aktiv"
import -window root "$out/soak-start.png"

# Every 10 s: memory, CPU and the application's counters.
csv="$out/soak.csv"
echo "seconds,rss_mb,cpu_percent,rx_total,rx_per_s,lost_total,tx_total,tx_per_s" > "$csv"
ticks=$(getconf CLK_TCK)
cpu_of() { awk '{print $14 + $15}' "/proc/$app/stat"; }
start=$(date +%s)
last_cpu=$(cpu_of)
last_time=$start
last_rx=0
last_tx=0
last_ms=0
rx_rate=0
tx_rate=0
end=$((start + minutes * 60))
while [ "$(date +%s)" -lt "$end" ]; do
    sleep 10
    kill -0 "$app" 2>/dev/null || { echo "soak: the application ended" >&2; break; }
    now=$(date +%s)
    cpu=$(cpu_of)
    rss=$(awk '/VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$app/status")
    read -r ms rx tx lost < <(tail -1 "$stats" 2>/dev/null || echo "0 0 0 0")
    span=$((now - last_time))
    cpu_pct=$(awk -v c=$((cpu - last_cpu)) -v t="$ticks" -v s="$span" 'BEGIN {printf "%.2f", 100 * c / t / s}')
    # Rates over the application's own clock: its counter line and this
    # sample fall at different moments, so a sample may see no new line.
    if ((ms > last_ms)); then
        rx_rate=$(( (rx - last_rx) * 1000 / (ms - last_ms) ))
        tx_rate=$(( (tx - last_tx) * 1000 / (ms - last_ms) ))
        last_ms=$ms; last_rx=$rx; last_tx=$tx
    fi
    echo "$((now - start)),$rss,$cpu_pct,$rx,$rx_rate,$lost,$tx,$tx_rate" >> "$csv"
    last_cpu=$cpu; last_time=$now
done
import -window root "$out/soak-end.png"

gnuplot <<EOF
set terminal pngcairo size 1000,900 font ",10"
set output "$out/soak.png"
set datafile separator ","
set multiplot layout 4,1 title "CAN-Quarvel at a full 1 Mbit/s bus ($minutes min)"
set xlabel "minutes"
set grid
set ylabel "RSS (MB)"
plot "$csv" skip 1 using (\$1/60):2 with lines lw 2 title "resident memory"
set ylabel "CPU (% of one core)"
plot "$csv" skip 1 using (\$1/60):3 with lines lw 2 title "CPU"
set ylabel "frames/s"
plot "$csv" skip 1 using (\$1/60):5 with lines lw 2 title "received", "" skip 1 using (\$1/60):(\$8*40) with lines title "sent x 40"
set ylabel "frames lost"
plot "$csv" skip 1 using (\$1/60):6 with lines lw 2 title "lost (total)"
unset multiplot
EOF

verdict "$csv" | tee "$out/verdict.txt"
