#!/bin/sh
# A CUPS server of its own for the printing test, with a cups-pdf queue as its
# default printer; it writes each printed job as a PDF file into DIR/out.
#   cups-pdf-queue.sh start DIR   starts it (needs root, as cups-pdf does)
#   cups-pdf-queue.sh stop DIR    stops it and removes what start made
# Clients reach it with CUPS_SERVER=DIR/cups.sock. Nothing of the machine's own
# CUPS is used or changed, but for one file: cups-pdf reads the settings of the
# queue from /etc/cups/cups-pdf-QUEUE.conf, which stop removes.
set -eu

action=${1:?start or stop}
dir=${2:?folder}
queue=quorvtest$(printf '%s' "$dir" | cksum | cut -d' ' -f1)
pdfconf=/etc/cups/cups-pdf-$queue.conf

stop() {
    if [ -f "$dir/cupsd.pid" ]; then
        pid=$(cat "$dir/cupsd.pid")
        kill "$pid" 2>/dev/null || true
        i=0
        while kill -0 "$pid" 2>/dev/null && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
        kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$pdfconf"
    rm -rf "$dir"
}

case $action in
stop)
    stop
    exit 0
    ;;
start) ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac

if [ "$(id -u)" != 0 ]; then
    echo "cups-pdf-queue: the cups-pdf backend runs only under root" >&2
    exit 1
fi
for tool in /usr/sbin/cupsd /usr/sbin/lpadmin /usr/lib/cups/backend/cups-pdf; do
    if [ ! -x "$tool" ]; then
        echo "cups-pdf-queue: $tool missing (packages cups, printer-driver-cups-pdf)" >&2
        exit 1
    fi
done

stop # what an interrupted run may have left
mkdir -p "$dir/conf/ppd" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log" "$dir/out" \
    "$dir/pdfspool"
chmod 0755 "$dir" "$dir/out"
chmod 0710 "$dir/spool"
chmod 1770 "$dir/spool/tmp"
chgrp lp "$dir/spool" "$dir/spool/tmp" 2>/dev/null || true

cat >"$dir/conf/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel warn
Browsing No
BrowseLocalProtocols none
WebInterface No
PreserveJobFiles Yes
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
CONF

cat >"$dir/conf/cups-files.conf" <<CONF
ServerRoot $dir/conf
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/spool/tmp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
SystemGroup root
CONF

cat >"$pdfconf" <<CONF
Out $dir/out
AnonDirName $dir/out
Spool $dir/pdfspool
Log $dir/log
UserUMask 0022
CONF

# In the foreground of a session of its own, its output in files: the caller
# (CTest) does not wait for it, and stop knows its process.
setsid /usr/sbin/cupsd -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" \
    </dev/null >"$dir/log/cupsd.out" 2>&1 &
echo $! >"$dir/cupsd.pid"
i=0
while [ ! -S "$dir/cups.sock" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
if [ ! -S "$dir/cups.sock" ]; then
    echo "cups-pdf-queue: cupsd did not start" >&2
    cat "$dir/log/error_log" >&2 2>/dev/null || true
    stop
    exit 1
fi
/usr/sbin/lpadmin -h "$dir/cups.sock" -p "$queue" -E -v "cups-pdf:/$queue" \
    -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
/usr/sbin/lpadmin -h "$dir/cups.sock" -d "$queue"
echo "cups-pdf-queue: $queue is the default printer of $dir/cups.sock"
