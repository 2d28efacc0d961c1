#!/usr/bin/env bash
# A private CUPS scheduler for tests: every file it reads or writes lives in
# one folder, it listens only on the socket DIR/cups.sock (never a TCP port)
# and it never touches the system's CUPS configuration or service. Clients
# reach it with CUPS_SERVER=DIR/cups.sock.
#
#   cups-scheduler.sh start DIR                  start cupsd (no second one when it already runs in DIR)
#   cups-scheduler.sh queue DIR NAME             add the raw queue NAME (idempotent)
#   cups-scheduler.sh driver-queue DIR NAME PPD FILTER  add queue NAME with the PPD, its raster filter FILTER
#   cups-scheduler.sh wait DIR NAME JOBID [SEC]  wait until the job completed and its device file is written
#   cups-scheduler.sh state DIR JOBID            the job's state (pending, processing, stopped, completed, ...)
#   cups-scheduler.sh stop DIR                   stop cupsd (TERM, then KILL) and remove DIR
#
# Queue NAME prints to the file DIR/devices/NAME.prn through a filter that
# only copies its input, so the file holds exactly the bytes of the job's
# raw document. The file device is rewritten from its start by each job
# (two jobs in a row leave only the second's bytes): the file holds the LAST
# job printed to the queue, never an accumulation. "wait" therefore checks
# the job's state first and the file second, and tests that share a queue
# must not print concurrently: give each test its own queue (what the
# project's tests do) or serialise them. A job cancelled before it printed
# never opens the device, so the file keeps the previous job's bytes (or
# does not exist).
#
# As root, cupsd runs its filters as the user lp, never as root, so DIR and
# its parents must be searchable by lp; DIR itself is made 0755. As
# another user, cupsd and its filters run as that user and the user's group
# is the scheduler's administrator group (lpadmin works without a password).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
me="cups-scheduler.sh"

die() {
  echo "$me: $*" >&2
  exit 1
}

usage() {
  echo "usage:" >&2
  sed -n 's/^#   \(cups-scheduler.sh .*\)/  \1/p' "$here/$me" >&2
  exit 2
}

[ $# -ge 2 ] || usage
cmd=$1
dir=${2%/}
case "$dir" in
  /*) ;;
  *) die "DIR must be an absolute path: '$2'" ;;
esac
case "$dir" in
  *[[:space:]]* | *\"* | *\'* | *\\*) die "DIR must not hold spaces, quotes or backslashes: '$dir'" ;;
esac

sock="$dir/cups.sock"
pidfile="$dir/cupsd.pid"
# A socket's path holds at most 107 bytes.
[ ${#sock} -le 107 ] || die "DIR is too long for a socket path ($sock: ${#sock} bytes, at most 107)"

# The pid of the cupsd started in DIR, when it still runs.
running_pid() {
  [ -f "$pidfile" ] || return 1
  local pid
  pid=$(cat "$pidfile" 2>/dev/null) || return 1
  [[ "$pid" =~ ^[0-9]+$ ]] || return 1
  [ -r "/proc/$pid/cmdline" ] || return 1
  tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q -- "cupsd -f -c $dir/cupsd.conf" || return 1
  echo "$pid"
}

answers() {
  CUPS_SERVER="$sock" timeout 5 lpstat -r 2>/dev/null | grep -q "scheduler is running"
}

# Microseconds since the epoch, for deadlines.
now_us() { echo "${EPOCHREALTIME/./}"; }

lp_tool() {
  CUPS_SERVER="$sock" timeout 30 "$@"
}

write_config() {
  local user group admin
  if [ "$(id -u)" -eq 0 ]; then
    # Filters may not run as root; lp is Debian's printing user.
    user="lp"
    group="lp"
    getent passwd lp >/dev/null || user=nobody
    getent group lp >/dev/null || group=nogroup
    admin=root
  else
    user=$(id -un)
    group=$(id -gn)
    admin=$group
  fi
  mkdir -p "$dir"/{spool/tmp,cache,state,log,devices,ssl}
  chmod 0755 "$dir" "$dir/devices"

  cat >"$dir/cups-files.conf" <<EOF
# Written by scripts/cups-scheduler.sh: every path inside $dir.
FileDevice Yes
ServerRoot $dir
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ServerKeychain $dir/ssl
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
Printcap $dir/state/printcap
SystemGroup $admin
User $user
Group $group
EOF

  # Documents become raster through poppler (cups-filters's pdftoraster)
  # rather than Ghostscript, which CUPS prefers by a point of cost: the
  # printing tests compare with poppler's pictures and with pelo-print,
  # which rasterises with poppler too. Only this scheduler reads the file.
  cat >"$dir/q455-raster.convs" <<EOF
application/vnd.cups-pdf application/vnd.cups-raster 50 pdftoraster
EOF

  cat >"$dir/cupsd.conf" <<EOF
# Written by scripts/cups-scheduler.sh: a private scheduler for tests.
LogLevel warn
MaxLogSize 0
Listen $sock
Browsing No
BrowseLocalProtocols none
DefaultShared No
WebInterface No
ErrorPolicy abort-job
PreserveJobHistory Yes
PreserveJobFiles No
JobKillDelay 5
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit CUPS-Add-Modify-Printer CUPS-Delete-Printer CUPS-Add-Modify-Class CUPS-Delete-Class CUPS-Set-Default CUPS-Get-Devices Pause-Printer Resume-Printer Enable-Printer Disable-Printer CUPS-Accept-Jobs CUPS-Reject-Jobs Cancel-Jobs Purge-Jobs>
    Require user @SYSTEM
    Order deny,allow
  </Limit>
  <Limit Send-Document Send-URI Hold-Job Release-Job Restart-Job Set-Job-Attributes Cancel-Job Cancel-My-Jobs Close-Job CUPS-Move-Job CUPS-Get-Document>
    Require user @OWNER @SYSTEM
    Order deny,allow
  </Limit>
  <Limit Create-Job Print-Job Print-URI Validate-Job>
    Order deny,allow
  </Limit>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
}

start() {
  local deadline=$(($(now_us) + 30000000))
  if running_pid >/dev/null; then
    while (($(now_us) < deadline)); do
      answers && return 0
      sleep 0.1
    done
    die "cupsd in $dir runs (pid $(running_pid)) but does not answer on $sock"
  fi
  command -v cupsd >/dev/null || [ -x /usr/sbin/cupsd ] || die "cupsd not found (Debian package cups-daemon)"
  command -v lpstat >/dev/null || die "lpstat not found (Debian package cups-client)"
  local cupsd
  cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
  write_config
  rm -f "$sock"
  # setsid: the scheduler outlives the shell (or CTest step) that started it.
  setsid "$cupsd" -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" </dev/null >"$dir/cupsd.out" 2>&1 &
  local pid=$!
  echo "$pid" >"$pidfile"
  while (($(now_us) < deadline)); do
    if ! kill -0 "$pid" 2>/dev/null; then
      rm -f "$pidfile"
      die "cupsd exited at start; see $dir/cupsd.out and $dir/log/error_log:
$(tail -n 20 "$dir/cupsd.out" "$dir/log/error_log" 2>/dev/null)"
    fi
    if answers; then
      echo "$me: scheduler running in $dir (pid $pid, CUPS_SERVER=$sock)"
      return 0
    fi
    sleep 0.1
  done
  kill -TERM "$pid" 2>/dev/null || true
  rm -f "$pidfile"
  die "cupsd did not answer on $sock within 30 s; see $dir/cupsd.out and $dir/log/error_log"
}

queue() {
  local name=$1
  [[ "$name" =~ ^[A-Za-z0-9_.+-]+$ ]] || die "queue names here are letters, digits and _ . + -: '$name'"
  answers || die "no scheduler answers on $sock (run '$me start $dir' first)"
  mkdir -p "$dir/devices" "$dir/ppd"
  # The filter copies the document: its sixth argument names the file, or
  # the document comes on standard input. Tests add queues at the same time:
  # the shared files are written under names of this process and moved.
  local filter="$dir/ppd/copy-filter"
  if [ ! -x "$filter" ]; then
    cat >"$filter.new.$$" <<'EOF'
#!/bin/sh
# Copies the raw document to the device, byte for byte.
if [ -n "$6" ]; then exec cat -- "$6"; else exec cat; fi
EOF
    chmod 0755 "$filter.new.$$"
    mv -f "$filter.new.$$" "$filter"
  fi
  local ppd="$dir/ppd/raw-copy.ppd"
  if [ ! -f "$ppd" ]; then
    cat >"$ppd.new.$$" <<EOF
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "RAWCOPY.PPD"
*Manufacturer: "Q455"
*Product: "(Q455 raw copy)"
*ModelName: "Q455 raw copy"
*ShortNickName: "Q455 raw copy"
*NickName: "Q455 raw copy"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter: "application/vnd.cups-raw 0 $filter"
*cupsFilter: "application/octet-stream 0 $filter"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
EOF
    mv -f "$ppd.new.$$" "$ppd"
  fi
  # lpadmin warns that printer drivers are deprecated; they still work.
  lp_tool lpadmin -p "$name" -E -v "file://$dir/devices/$name.prn" -P "$ppd" \
    -o printer-error-policy=abort-job 2> >(grep -v -i "deprecated" >&2) ||
    die "lpadmin could not add queue $name"
  lp_tool cupsenable "$name" || die "cupsenable $name failed"
  lp_tool cupsaccept "$name" || die "cupsaccept $name failed"
}

# A queue with a driver: the PPD with its cupsFilter lines pointed at FILTER
# (an absolute path), printing to DIR/devices/NAME.prn. cupsd runs only
# filters owned by root (or the scheduler's user) that no one else may
# write, in folders likewise; a build tree made by root with umask 022 is.
driver_queue() {
  local name=$1 ppd=$2 filter=$3
  [[ "$name" =~ ^[A-Za-z0-9_.+-]+$ ]] || die "queue names here are letters, digits and _ . + -: '$name'"
  [ -f "$ppd" ] || die "no PPD '$ppd'"
  case "$filter" in /*) ;; *) die "FILTER must be an absolute path: '$filter'" ;; esac
  [ -x "$filter" ] || die "FILTER '$filter' is not an executable file"
  answers || die "no scheduler answers on $sock (run '$me start $dir' first)"
  mkdir -p "$dir/devices" "$dir/ppd"
  local own="$dir/ppd/$name.ppd"
  sed -E "s|^(\*cupsFilter2?: \"[^ ]+ [0-9]+ )[^\"]*\"|\1$filter\"|" "$ppd" >"$own.new.$$"
  mv -f "$own.new.$$" "$own"
  lp_tool lpadmin -p "$name" -E -v "file://$dir/devices/$name.prn" -P "$own" \
    -o printer-error-policy=abort-job 2> >(grep -v -i "deprecated" >&2) ||
    die "lpadmin could not add queue $name"
  lp_tool cupsenable "$name" || die "cupsenable $name failed"
  lp_tool cupsaccept "$name" || die "cupsaccept $name failed"
}

# Waits until job JOBID of queue NAME completed and the device file exists.
wait_job() {
  local name=$1 job=$2 seconds=${3:-30}
  [[ "$job" =~ ^[0-9]+$ ]] || die "JOBID must be a number: '$job'"
  [[ "$seconds" =~ ^[0-9]+$ ]] || die "SECONDS must be a number: '$seconds'"
  local device="$dir/devices/$name.prn" state=""
  local deadline=$(($(now_us) + seconds * 1000000))
  while (($(now_us) < deadline)); do
    state=$(job_state "$job")
    case "$state" in
      completed)
        [ -f "$device" ] && return 0
        ;;
      canceled | aborted)
        die "job $name-$job ended $state"
        ;;
    esac
    sleep 0.1
  done
  die "job $name-$job not completed within $seconds s (state: ${state:-unknown})"
}

# The job's state as one word (pending, held, processing, stopped, canceled,
# aborted, completed), asked of the scheduler with IPP Get-Job-Attributes
# over its socket; empty when it does not answer. Perl's core modules are
# on every Debian machine (perl-base), ipptool is not.
job_state() {
  local job=$1
  # shellcheck disable=SC2016 # the Perl program is quoted for Perl
  timeout 10 perl -e '
    use strict; use IO::Socket::UNIX;
    my ($sock, $job) = @ARGV;
    my $attr = sub { my ($tag, $name, $value) = @_;
      pack("C n/a* n/a*", $tag, $name, $value) };
    my $body = pack("C C n N", 2, 0, 0x0009, 1) . pack("C", 1)
      . $attr->(0x47, "attributes-charset", "utf-8")
      . $attr->(0x48, "attributes-natural-language", "en")
      . $attr->(0x45, "job-uri", "ipp://localhost/jobs/$job")
      . $attr->(0x42, "requesting-user-name", scalar(getpwuid($<)) // "nobody")
      . $attr->(0x44, "requested-attributes", "job-state") . pack("C", 3);
    my $s = IO::Socket::UNIX->new(Peer => $sock) or exit 1;
    print $s "POST /jobs HTTP/1.0\r\nHost: localhost\r\nContent-Type: application/ipp\r\n"
      . "Content-Length: " . length($body) . "\r\n\r\n" . $body;
    local $/; my $reply = <$s>; close $s;
    my $at = index($reply, "\r\n\r\n"); exit 1 if $at < 0;
    my $ipp = substr($reply, $at + 4);
    exit 1 if length($ipp) < 8 || unpack("x2 n", $ipp) != 0;
    my $p = 8;
    while ($p < length($ipp)) {
      my $tag = ord(substr($ipp, $p++, 1));
      last if $tag == 3; next if $tag < 0x10;
      my $n = unpack("n", substr($ipp, $p, 2)); my $name = substr($ipp, $p + 2, $n); $p += 2 + $n;
      my $v = unpack("n", substr($ipp, $p, 2)); my $value = substr($ipp, $p + 2, $v); $p += 2 + $v;
      if ($name eq "job-state" && $tag == 0x23 && $v == 4) {
        my @names = qw(0 1 2 pending held processing stopped canceled aborted completed);
        print $names[unpack("N", $value)] // "unknown", "\n"; exit 0;
      }
    }
    exit 1;' "$sock" "$job" 2>/dev/null || true
}

stop() {
  local pid i
  if pid=$(running_pid); then
    kill -TERM "$pid" 2>/dev/null || true
    for ((i = 0; i < 100; i++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
      echo "$me: cupsd (pid $pid) did not stop within 10 s; killing it" >&2
      kill -KILL "$pid" 2>/dev/null || true
    fi
  fi
  rm -f "$pidfile" "$sock"
  # The folder is this script's own (it holds the configuration written
  # above): nothing of the scheduler is left behind in /tmp.
  if grep -q '^# Written by scripts/cups-scheduler.sh' "$dir/cups-files.conf" 2>/dev/null; then
    rm -rf "$dir"
  fi
}

case "$cmd" in
  start) [ $# -eq 2 ] || usage; start ;;
  queue) [ $# -eq 3 ] || usage; queue "$3" ;;
  driver-queue) [ $# -eq 5 ] || usage; driver_queue "$3" "$4" "$5" ;;
  wait) { [ $# -ge 4 ] && [ $# -le 5 ]; } || usage; wait_job "$3" "$4" "${5:-30}" ;;
  state) [ $# -eq 3 ] || usage; job_state "$3" ;;
  stop) [ $# -eq 2 ] || usage; stop ;;
  *) usage ;;
esac
