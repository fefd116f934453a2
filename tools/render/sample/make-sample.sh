#!/usr/bin/env bash
# Draws desktop.png, the 1024 x 768 sample desktop for rollimar-render demos
# and tests: a gradient background, colour bands, icons, a window with text and
# a task bar. Needs ImageMagick 6 (convert) and the DejaVu fonts.
set -euo pipefail
cd "$(dirname "$0")"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

convert -size 1024x768 gradient:'#10307a'-'#2a9d9a' \
  -fill '#d94040' -draw 'rectangle 0,120 1023,135' \
  -fill '#e8a93a' -draw 'rectangle 0,136 1023,151' \
  -fill '#f0e060' -draw 'rectangle 0,152 1023,167' \
  -fill '#4cae4c' -draw 'rectangle 0,168 1023,183' \
  -fill '#3a78d0' -draw 'rectangle 0,184 1023,199' \
  -fill '#8a4cc0' -draw 'rectangle 0,200 1023,215' \
  \( -size 1024x40 gradient:'#202020'-'#f0f0f0' -rotate 90 -resize 1024x40! \) \
     -geometry +0+230 -composite \
  -fill '#ffd23c' -draw 'rectangle 30,30 78,78' \
  -fill '#e04848' -draw 'circle 54,300 54,276' \
  -fill '#50c050' -draw 'polygon 30,430 78,430 54,382' \
  -fill '#60a0ff' -draw 'rectangle 30,480 78,528' -fill white -draw 'rectangle 38,488 70,504' \
  -font "$font" -pointsize 14 -fill white \
  -annotate +22+98 'My Files' -annotate +30+346 'Trash' -annotate +22+448 'Network' \
  -annotate +28+546 'Notes' \
  -fill '#c0c0c0' -draw 'rectangle 300,300 900,640' \
  -fill '#808080' -draw 'rectangle 300,640 900,642' -draw 'rectangle 900,300 902,642' \
  \( -size 596x26 gradient:'#000080'-'#1084d0' -rotate -90 -resize 596x26! \) \
     -geometry +302+302 -composite \
  -font "$bold" -pointsize 15 -fill white -annotate +312+321 'Notes - ROLLIMAR Saver' \
  -fill '#c0c0c0' -draw 'rectangle 872,306 894,324' -fill black -annotate +877+321 'X' \
  -fill white -draw 'rectangle 310,336 890,630' \
  -font "$font" -pointsize 22 -fill black \
  -annotate +324+370 'The desktop, rotated and zoomed.' \
  -fill '#b00000' -annotate +324+406 'Red text, 22 points.' \
  -fill '#006000' -annotate +324+442 'Green text on white.' \
  -fill '#0000b0' -annotate +324+478 'Blue text: 0123456789' \
  -fill black -pointsize 40 -annotate +324+560 'ROLLIMAR' \
  -fill '#c0c0c0' -draw 'rectangle 0,728 1023,767' \
  -fill white -draw 'line 0,728 1023,728' \
  -fill '#d4d0c8' -draw 'rectangle 4,733 84,763' \
  -font "$bold" -pointsize 16 -fill black -annotate +20+754 'Start' \
  -fill '#a0a0a0' -draw 'rectangle 930,733 1019,763' \
  -font "$font" -fill black -annotate +950+754 '12:34' \
  -strip -define png:compression-level=9 PNG24:desktop.png
ls -l desktop.png
