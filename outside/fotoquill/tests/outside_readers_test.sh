#!/usr/bin/env bash
# Files of every depth and format, read by other programs: pngcheck, tiffinfo
# and djpeg check the files; netpbm's readers decode them, and the lossless
# formats must give exactly the source pixels (as 8-bit RGB), JPEG nearly.
#   outside_readers_test.sh FOTOQUILL_SAMPLE
# Exits 77 (skipped) when a reader is missing (scripts/install-deps.sh
# installs them).
set -euo pipefail
sample=$1
for tool in pngcheck tiffinfo djpeg bmptopnm tgatoppm pcxtoppm giftopnm pngtopam tifftopnm pamtopnm ppmtoppm pamdepth pnmpsnr; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/fotoquill-readers.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$sample" samples "$work"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Any netpbm image as plain 8-bit RGB.
to_ppm() { pamdepth 255 | ppmtoppm; }
decode() {
  case "$1" in
    *.bmp) bmptopnm "$1" ;;
    *.tga) tgatoppm "$1" ;;
    *.pcx) pcxtoppm "$1" ;;
    *.gif) giftopnm "$1" ;;
    *.png) pngtopam "$1" | pamtopnm ;;
    *.tif) tifftopnm "$1" ;;
    *.jpg) djpeg "$1" ;;
  esac 2>"$work/decode.log" | to_ppm
}

# PSNR in dB of out.ppm against the source (Y, Cb, Cr), at least $1 in all
# three or in the first ("inf" when equal).
psnr_at_least() {
  pnmpsnr -machine "$work/$3" "$work/out.ppm" 2>/dev/null |
    awk -v min="$1" -v which="$2" '{ n = which == "first" ? 1 : NF; for (i = 1; i <= n; i++) if ($i != "inf" && $i + 0 < min) exit 1 }'
}

for depth in bw grey8 pal8 grey16 rgb24 rgb48; do
  pngcheck -q "$work/$depth.png" >/dev/null || fail "pngcheck $depth.png: $(pngcheck "$work/$depth.png")"
  tiffinfo -D "$work/$depth.tif" >"$work/tiffinfo.log" 2>&1 || fail "tiffinfo $depth.tif: $(cat "$work/tiffinfo.log")"
  grep -q "Resolution: 300, 300 pixels/inch" "$work/tiffinfo.log" || fail "$depth.tif: no 300 dpi"
  for ext in bmp tga pcx gif png tif jpg; do
    file="$work/$depth.$ext"
    if ! decode "$file" >"$work/out.ppm"; then
      fail "$depth.$ext does not decode: $(cat "$work/decode.log")"
      continue
    fi
    case "$ext:$depth" in
      gif:rgb24 | gif:rgb48) ;;  # reduced to the colour cube
      png:grey16 | tif:grey16 | png:rgb48 | tif:rgb48)
        # 16 bits kept, scaled to 8 by netpbm: within rounding of the source.
        psnr_at_least 45 all "$depth.ppm" || fail "$depth.$ext differs: $(pnmpsnr -machine "$work/$depth.ppm" "$work/out.ppm")" ;;
      jpg:*)
        # The patterns are hard on JPEG's colour subsampling: luminance only.
        psnr_at_least 35 first "$depth.ppm" || fail "$depth.$ext too far: $(pnmpsnr -machine "$work/$depth.ppm" "$work/out.ppm")" ;;
      *)
        cmp -s "$work/$depth.ppm" "$work/out.ppm" || fail "$depth.$ext pixels differ from the source" ;;
    esac
  done
done
[ "$failures" -eq 0 ] && echo "all outside readers agree"
exit $((failures > 0))
