#!/usr/bin/env bash
# The compiled PPD passes cupstestppd (its filter is not installed here, so
# that one warning is allowed) and offers the printer's options and papers.
#   ppd_test.sh PPD
set -euo pipefail
ppd=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
if command -v cupstestppd >/dev/null; then
  cupstestppd -W all "$ppd" >/tmp/q455-ppd-test.$$ 2>&1 || { cat /tmp/q455-ppd-test.$$ >&2; rm -f /tmp/q455-ppd-test.$$; fail "cupstestppd failed"; }
  rm -f /tmp/q455-ppd-test.$$
fi
want=(
  '*cupsFilter: "application/vnd.cups-raster 0 rastertoq455"'
  '*Manufacturer: "Q455"'
  '*ModelName: "Q455"'
  '*PageSize Letter/US Letter: "<</PageSize[612 792]/ImagingBBox null>>setpagedevice"'
  '*PageSize B5/B5 (JIS): "<</PageSize[516 729]/ImagingBBox null>>setpagedevice"'
  '*PageSize A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"'
  '*PageSize A5/A5: "<</PageSize[420 595]/ImagingBBox null>>setpagedevice"'
  '*PageSize A6/A6: "<</PageSize[297 420]/ImagingBBox null>>setpagedevice"'
  '*ImageableArea A4/A4: "14.170000076294 28.35000038147 580.830017089844 827.830017089844"'
  '*Resolution 300dpi/300 DPI: "<</HWResolution[300 300]/cupsBitsPerColor 8/cupsRowCount 0/cupsRowFeed 0/cupsRowStep 0>>setpagedevice"'
  '*Resolution 600dpi/600 DPI: "<</HWResolution[600 600]/cupsBitsPerColor 8/cupsRowCount 0/cupsRowFeed 0/cupsRowStep 0>>setpagedevice"'
  '*ColorModel RGB/Color: "<</cupsColorSpace 1/cupsColorOrder 0/cupsCompression 0>>setpagedevice"'
  '*ColorModel Gray/Grayscale: "<</cupsColorSpace 0/cupsColorOrder 0/cupsCompression 0>>setpagedevice"'
  '*DefaultPagesPerSheet: 1'
  '*PagesPerSheet 4/4: "<</cupsInteger0 4>>setpagedevice"'
  '*PagesPerSheet 6/6: "<</cupsInteger0 6>>setpagedevice"'
  '*DefaultPoster: None'
  '*Poster 2x2/2 x 2 Sheets: "<</cupsInteger1 4>>setpagedevice"'
  '*Poster 3x3/3 x 3 Sheets: "<</cupsInteger1 9>>setpagedevice"'
  '*DefaultReverseOrder: False'
  '*ReverseOrder True/Yes: "<</cupsInteger2 1>>setpagedevice"'
  '*UIConstraints: *PagesPerSheet 4 *Poster 2x2'
)
for line in "${want[@]}"; do
  grep -qxF -- "$line" "$ppd" || fail "the PPD lacks: $line"
done
echo "PASS: $ppd"
