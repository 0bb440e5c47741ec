#!/usr/bin/env bash
# What the package installs documents the program as it is: every file the installed manual
# names is installed beside it, and every option the program takes and every environment
# variable it reads is in the manual page and in the manual.
#   installed_docs.sh BUILD_DIR PROGRAM SOURCE_DIR
set -uo pipefail
build=$1 program=$2 source=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/usr" >/dev/null || { echo "FAIL: the install did not run"; exit 1; }
doc="$work/usr/share/doc/orvex-control"
manual="$doc/manual.md"
page=$(gzip -dc "$work/usr/share/man/man1/orvex-control.1.gz" | sed 's/\\-/-/g; s/\\f[BIRP]//g')
status=0

for named in $(grep -o '`[A-Za-z0-9_.-]*\.md`' "$manual" | tr -d '`' | sort -u); do
    [ -f "$doc/$named" ] || { echo "FAIL: the manual names $named, which is not installed"; status=1; }
done

options=$(QT_QPA_PLATFORM=offscreen "$program" --help | sed -n '/^Options:/,$p' |
          grep -o -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || { echo "FAIL: no options in --help"; exit 1; }
for option in $options; do
    grep -q -- "$option" <<<"$page" || { echo "FAIL: the manual page lacks $option"; status=1; }
    grep -q -- "\`$option" "$manual" || { echo "FAIL: the manual lacks $option"; status=1; }
done

# The variables the sources read, and the two the toolkit's paths follow for us.
variables=$(grep -rhoE 'qEnvironmentVariable[A-Za-z]*\("[A-Z_0-9]+"|qgetenv\("[A-Z_0-9]+"' "$source/src" |
            grep -oE '"[A-Z_0-9]+"' | tr -d '"')
variables="$variables ORVX_COM1 ORVX_COM2 ORVX_COM3 XDG_CONFIG_HOME XDG_DATA_HOME"
environment=$(sed -n '/^## Environment variables/,/^## /p' "$manual")
for v in $(tr ' ' '\n' <<<"$variables" | sort -u); do
    grep -q "$v" <<<"$(sed -n '/^\.SH ENVIRONMENT/,/^\.SH /p' <<<"$page")" ||
        { echo "FAIL: the manual page's ENVIRONMENT lacks $v"; status=1; }
    grep -q "\`$v\`" <<<"$environment" || { echo "FAIL: the manual's environment table lacks $v"; status=1; }
done
[ $status -eq 0 ] && echo "ok: $(wc -w <<<"$options") options, $(tr ' ' '\n' <<<"$variables" | sort -u | wc -l) variables"
exit $status
