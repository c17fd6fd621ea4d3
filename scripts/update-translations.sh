#!/usr/bin/env bash
# Gathers every translatable text of the sources into the translation files
# (translations/pivora_<language>.ts), keeping the translations they hold; a
# new or changed text comes in unfinished, to be translated with Qt Linguist or
# by hand. With file arguments, writes those .ts files instead (made when
# missing), for the languages their names end in.
# Texts are found where the code marks them: tr() in a Q_OBJECT class,
# QCoreApplication::translate("Pivora", ...) and QT_TRANSLATE_NOOP("Pivora", ...).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
lupdate=$(command -v lupdate || echo /usr/lib/qt6/bin/lupdate)
[ -x "$lupdate" ] || { echo "update-translations: lupdate not found (Debian: qt6-l10n-tools)" >&2; exit 1; }

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=("$root"/translations/pivora_*.ts)
fi
# The program's own folders; tests, benchmarks and fuzz targets show the user nothing.
sources=(app ui playback transcode platform util)
cd "$root"
for ts in "${targets[@]}"; do
  name=$(basename "$ts" .ts)
  # Without locations, a moved line changes no .ts file. Its parser's notes
  # on classes defined out of their header's sight are noise here.
  "$lupdate" -silent -locations none -no-obsolete -extensions cpp,h -source-language en \
    -target-language "${name#pivora_}" "${sources[@]}" -ts "$ts" \
    2> >(grep -v 'Ignoring definition of undeclared qualified class' >&2)
done
