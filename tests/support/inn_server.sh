#!/usr/bin/env bash
# A private INN news server for the tests, kept whole inside one scratch
# folder: its own inn.conf (named to every INN program by INNCONF), database,
# tradspool article files, overview, logs and sockets. innd listens on one
# loopback port for the articles fed with rnews; a standalone nnrpd daemon
# answers readers on another, forking one child per connection. Nothing of
# the system's INN (/etc/news, /var/lib/news, its service scripts) is used.
#
#   inn_server.sh start DIR FEEDPORT READERPORT [--auth USER PASSFILE] [--tls TLSPORT] GROUP...
#       writes the configuration, starts innd and nnrpd; with --auth every
#       reader must log in with AUTHINFO USER/PASS as USER with the password
#       held in PASSFILE; with --tls a second nnrpd speaks NNTP over TLS on
#       TLSPORT, its certificate (for the host name localhost) signed by a
#       CA made for the run, DIR/tls/ca.pem
#   inn_server.sh feed DIR FILE...     feeds the articles with rnews
#   inn_server.sh wait DIR COUNT       waits until innd has filed COUNT articles
#   inn_server.sh stop DIR             stops nnrpd and innd
#
#   inn_server.sh check                says why INN cannot run here, or nothing:
#                                      exit 2 when a package is missing (inn2,
#                                      openssl), exit 1 when this account may not run it
#
# Run as root, innd and nnrpd give up root for the news account, so DIR is
# handed to it. innd compares its user and group with the news account it
# was built for before it reads inn.conf (runasuser and runasgroup come too
# late), so it runs only as root or as news itself.
set -euo pipefail

inn_bin=/usr/lib/news/bin

fail() { echo "inn_server.sh: $*" >&2; exit 1; }

not_installed() { echo "inn_server.sh: $*" >&2; exit 2; }

check() {
  # The account first: INN's programs are not even visible to every account.
  if [ "$(id -u)" != 0 ] && [ "$(id -un)" != news ]; then
    fail "innd runs only as root or as news (it checks its account before reading inn.conf)"
  fi
  [ -x "$inn_bin/innd" ] && [ -x "$inn_bin/nnrpd" ] && [ -x "$inn_bin/rnews" ] \
    || not_installed "INN is not installed (Debian package inn2)"
  command -v openssl >/dev/null || not_installed "openssl is not installed"
  # inn2's installation makes the news account.
  if [ "$(id -u)" = 0 ] && ! id news >/dev/null 2>&1; then not_installed "there is no news account (Debian package inn2)"; fi
}

write_inn_conf() {
  local dir="$1" feedport="$2"
  cat >"$dir/etc/inn.conf" <<CONF
domain:             localdomain
pathhost:           vantrel-test.localdomain
organization:       "vantrel test server"
mta:                "/bin/true %s"
mailcmd:            /bin/true
runasuser:          news
runasgroup:         news
ovmethod:           tradindexed
hismethod:          hisv6
enableoverview:     true
storeonxref:        true
wireformat:         true
artcutoff:          0
linecountfuzz:      0
pgpverify:          false
verifygroups:       false
wanttrash:          false
remembertrash:      false
docancels:          none
port:               $feedport
bindaddress:        127.0.0.1
noreader:           true
readerswhenstopped: false
doinnwatch:         false
logstatus:          false
status:             0
timer:              0
nnrpdcheckart:      true
maxforks:           10
nnrpdloadlimit:     0
pathnews:           /usr/lib/news
pathbin:            $inn_bin
pathcontrol:        $inn_bin/control
pathfilter:         $dir/filter
pathdb:             $dir/db
pathetc:            $dir/etc
pathrun:            $dir/run
pathlog:            $dir/log
pathhttp:           $dir/http
pathtmp:            $dir/tmp
pathspool:          $dir/spool
patharticles:       $dir/spool/articles
pathoverview:       $dir/spool/overview
pathincoming:       $dir/spool/incoming
pathoutgoing:       $dir/spool/outgoing
patharchive:        $dir/spool/archive
CONF
}

write_configs() {
  local dir="$1" user="$2" passfile="$3"
  shift 3
  cat >"$dir/etc/newsfeeds" <<'CONF'
ME:*::
CONF
  cat >"$dir/etc/incoming.conf" <<'CONF'
streaming: true
max-connections: 32
peer ME {
  hostname: "localhost, 127.0.0.1"
}
CONF
  cat >"$dir/etc/storage.conf" <<'CONF'
method tradspool {
  newsgroups: *
  class: 0
}
CONF
  printf '*:A:never:never:never\n' >"$dir/etc/expire.ctl"
  : >"$dir/etc/moderators"
  : >"$dir/etc/distrib.pats"
  : >"$dir/etc/passwd.nntp"
  cat >"$dir/etc/readers.conf" <<'CONF'
auth "loopback" {
  hosts: "localhost, 127.0.0.1, stdin"
  default: "<loopback>"
}
access "loopback" {
  users: "<loopback>"
  newsgroups: "*"
  access: RP
}
CONF
  if [ -n "$user" ]; then
    local password hash
    password="$(head -n 1 "$passfile")"
    hash="$(perl -e 'print crypt($ARGV[0], "vt")' "$password")"
    printf '%s:%s\n' "$user" "$hash" >"$dir/etc/readers.passwd"
    cat >"$dir/etc/readers.conf" <<CONF
auth "loopback" {
  hosts: "localhost, 127.0.0.1, stdin"
  auth: "ckpasswd -f $dir/etc/readers.passwd"
}
access "loopback" {
  users: "$user"
  newsgroups: "*"
  access: RP
}
CONF
  fi
  {
    printf 'control 0000000000 0000000001 n\n'
    printf 'control.cancel 0000000000 0000000001 n\n'
    printf 'junk 0000000000 0000000001 n\n'
    local group
    for group in "$@"; do printf '%s 0000000000 0000000001 y\n' "$group"; done
  } >"$dir/db/active"
  : >"$dir/db/active.times"
  : >"$dir/db/newsgroups"
  : >"$dir/db/history"
}

start() {
  [ $# -ge 3 ] || fail "usage: start DIR FEEDPORT READERPORT [--auth USER PASSFILE] GROUP..."
  local dir="$1" feedport="$2" readerport="$3"
  shift 3
  local user="" passfile="" tlsport=""
  if [ "${1:-}" = --auth ]; then
    user="$2" passfile="$3"
    shift 3
  fi
  if [ "${1:-}" = --tls ]; then
    tlsport="$2"
    shift 2
  fi
  mkdir -p "$dir"/{etc,db,run,log,http,tmp,filter} \
    "$dir"/spool/{articles,overview,incoming,outgoing,archive}
  write_inn_conf "$dir" "$feedport"
  write_configs "$dir" "$user" "$passfile" "$@"
  [ -z "$tlsport" ] || make_certificates "$dir"
  export INNCONF="$dir/etc/inn.conf"
  if [ "$(id -u)" = 0 ]; then chown -R news:news "$dir"; fi
  (cd "$dir/db" && "$inn_bin/makedbz" -i -o -s 10000)
  "$inn_bin/innd" >>"$dir/log/innd.out" 2>&1 || fail "innd did not start: $(tail -5 "$dir/log/innd.out")"
  wait_for_server "$dir/run/innd.pid" "$feedport" \
    || fail "innd does not answer on port $feedport: $(tail -5 "$dir/log/errlog" 2>/dev/null)"
  # The reader port was free when the test chose it, but another test's
  # connection may hold it as its own end for a moment: nnrpd tries again.
  local tries=0
  until "$inn_bin/nnrpd" -D -b 127.0.0.1 -p "$readerport" >>"$dir/log/nnrpd.out" 2>&1; do
    tries=$((tries + 1))
    [ "$tries" -lt 5 ] || fail "nnrpd did not start: $(tail -5 "$dir/log/nnrpd.out")"
    sleep 1
  done
  wait_for_server "$dir/run/nnrpd-$readerport.pid" "$readerport" \
    || fail "nnrpd does not answer on port $readerport: $(tail -5 "$dir/log/errlog" 2>/dev/null)"
  if [ -n "$tlsport" ]; then
    "$inn_bin/nnrpd" -D -S -b 127.0.0.1 -p "$tlsport" >>"$dir/log/nnrpd.out" 2>&1 \
      || fail "nnrpd (TLS) did not start: $(tail -5 "$dir/log/nnrpd.out")"
    wait_for_server "$dir/run/nnrpd-$tlsport.pid" "$tlsport" \
      || fail "nnrpd (TLS) does not answer on port $tlsport: $(tail -5 "$dir/log/errlog" 2>/dev/null)"
  fi
}

# A CA for this run and a server certificate it signs for the host name
# localhost (not for 127.0.0.1), named to nnrpd in inn.conf.
make_certificates() {
  local tls="$1/tls"
  mkdir -p "$tls"
  (
    cd "$tls"
    openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 \
      -subj "/CN=vantrel test CA" -addext "basicConstraints=critical,CA:TRUE" \
      -addext "keyUsage=critical,keyCertSign,cRLSign"
    openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj "/CN=localhost"
    printf 'subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >server.ext
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem \
      -days 2 -extfile server.ext
    chmod 600 server.key ca.key
  ) >>"$1/log/openssl.out" 2>&1 || fail "openssl could not make the certificates: $(tail -5 "$1/log/openssl.out")"
  cat >>"$1/etc/inn.conf" <<CONF
tlscafile:          $tls/ca.pem
tlscertfile:        $tls/server.pem
tlskeyfile:         $tls/server.key
CONF
}

# True once the process of the pid file lives and something accepts
# connections on the loopback port (at most 20 s). A server that could not
# bind its port ends, so another program's listener there is not taken for it.
wait_for_server() {
  local pidfile="$1" port="$2" tries=0 pid
  while :; do
    pid="$(head -n 1 "$pidfile" 2>/dev/null || true)"
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      sleep 0.2
      kill -0 "$pid" 2>/dev/null && return 0
    fi
    tries=$((tries + 1))
    [ "$tries" -le 200 ] || return 1
    sleep 0.1
  done
}

feed() {
  local dir="$1"
  shift
  export INNCONF="$dir/etc/inn.conf"
  local feedport
  feedport="$(sed -n 's/^port: *//p' "$INNCONF")"
  local batch="$dir/tmp/batch.$$"
  : >"$batch"
  local file
  for file in "$@"; do
    printf '#! rnews %s\n' "$(wc -c <"$file")" >>"$batch"
    cat "$file" >>"$batch"
  done
  "$inn_bin/rnews" -N -r 127.0.0.1 -P "$feedport" <"$batch" >>"$dir/log/rnews.out" 2>&1 \
    || fail "rnews failed: $(tail -5 "$dir/log/rnews.out")"
  rm -f "$batch"
}

# Stops nnrpd (its children with it) and innd and waits until they are gone.
# innd looks at a signal only when its main loop wakes up, which may be
# minutes away on an idle server; ctlinnd's shutdown wakes it at once.
stop() {
  local dir="$1"
  local pidfile pid pids=""
  for pidfile in "$dir"/run/nnrpd*.pid; do
    [ -f "$pidfile" ] || continue
    pid="$(head -n 1 "$pidfile")"
    [ -n "$pid" ] || continue
    # nnrpd's children serve the connections still open.
    pkill -TERM -P "$pid" 2>/dev/null || true
    kill "$pid" 2>/dev/null && pids="$pids $pid"
  done
  if [ -f "$dir/run/innd.pid" ]; then
    pid="$(head -n 1 "$dir/run/innd.pid")"
    pids="$pids $pid"
    INNCONF="$dir/etc/inn.conf" "$inn_bin/ctlinnd" -s -t 10 shutdown "test done" 2>/dev/null \
      || kill "$pid" 2>/dev/null || true
  fi
  local tries=0
  for pid in $pids; do
    while kill -0 "$pid" 2>/dev/null && [ "$tries" -lt 200 ]; do
      tries=$((tries + 1))
      sleep 0.05
    done
    kill -9 "$pid" 2>/dev/null || true
  done
}

command="${1:-}"
[ $# -gt 0 ] && shift
case "$command" in
  check) check ;;
  start) check && start "$@" ;;
  feed) feed "$@" ;;
  stop) stop "$@" ;;
  *) fail "usage: inn_server.sh start|feed|stop DIR ..." ;;
esac
