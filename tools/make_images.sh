#!/usr/bin/env bash
# Draws every picture of the program into resources/images/ with ImageMagick.
#
# Everything is drawn from primitives (paths, circles, gradients, the DejaVu
# font for the logo lettering); nothing is traced or copied. Small icons are
# drawn in a nominal coordinate space (pixel i spans [i, i+1]) at several
# times their size and box-filtered down, which gives exact anti-aliasing.
#
# Usage, from anywhere:  tools/make_images.sh
# Set IM to choose the ImageMagick "convert" binary.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${IM:-}" ]; then
    if [ -x /usr/bin/convert ]; then IM=/usr/bin/convert; else IM=convert; fi
fi

OUT=resources/images
mkdir -p "$OUT"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# Palette.
BLUE=#4B90DE        # accent
BLUE_DARK=#1f6fd1   # accent, darker
BLUE_LIGHT=#68A6ED  # accent, lighter
BAR_BLUE=#4A8FF7    # title bar and selected tab caption
GREY_TEXT=#666666   # dialog title text
GREY_MUTED=#85878B  # file-select text
GREY_OFF=#C2C2C2    # disabled text

# icon OUT SIZE UNITS MVG
# Draws MVG, written for a UNITS x UNITS square, into a SIZE x SIZE image.
icon() {
    local out=$1 size=$2 units=$3 mvg=$4
    local ss=8
    local big=$((size * ss))
    local k
    k=$(awk -v s="$size" -v u="$units" -v ss="$ss" 'BEGIN { printf "%.6f", s * ss / u }')
    "$IM" -size "${big}x${big}" xc:none \
        -draw "affine $k,0,0,$k,-0.5,-0.5 $mvg" \
        -filter Box -resize "${size}x${size}!" \
        -define png:color-type=6 "PNG32:$out"
}

# arcpath CX CY R A0 A1: an open circular arc from angle A0 to A1 (degrees,
# clockwise from +x) as short straight segments. Stroke curved paths with
# round joins: with mitred joins ImageMagick 6 also fills the arc's chord.
arcpath() {
    awk -v cx="$1" -v cy="$2" -v r="$3" -v a0="$4" -v a1="$5" 'BEGIN {
        pi = atan2(0, -1); n = int((a1 - a0) / 2) + 1
        for (i = 0; i <= n; i++) {
            t = (a0 + (a1 - a0) * i / n) * pi / 180
            printf "%s %.3f,%.3f ", (i ? "L" : "M"), cx + r * cos(t), cy + r * sin(t)
        }
    }'
}

# ---------------------------------------------------------------- glyphs
# Window and dialog glyphs, nominal 24 units, centred on (12,12).
G_MIN="line 7,12.5 17,12.5"
G_MAX="rectangle 7.5,7.5 16.5,16.5"
G_RESTORE="path 'M 9.5,7.5 L 16.5,7.5 L 16.5,14.5' rectangle 7.5,9.5 14.5,16.5"
G_CLOSE="line 7.5,7.5 16.5,16.5 line 16.5,7.5 7.5,16.5"

glyph() { # out size colour glyph-mvg [background-mvg]
    local out=$1 size=$2 colour=$3 g=$4 bg=${5:-}
    # The glyph is drawn in a 24-unit box centred in a SIZE-unit square.
    local off
    off=$(awk -v s="$size" 'BEGIN { printf "%.3f", (s - 24) / 2 }')
    icon "$out" "$size" "$size" "$bg
        push graphic-context translate $off,$off
        fill none stroke '$colour' stroke-width 1.5 stroke-linecap round stroke-linejoin miter
        $g
        pop graphic-context"
}

# Title bar window buttons: white glyphs on the blue title bar.
glyph "$OUT/btn_min.png"     24 white "$G_MIN"
glyph "$OUT/btn_max.png"     24 white "$G_MAX"
glyph "$OUT/btn_restore.png" 24 white "$G_RESTORE"
glyph "$OUT/btn_close.png"   24 white "$G_CLOSE"

# Dialog title strip (on #EBEBEB): grey glyphs; maximise hover is a blue tile
# (slightly translucent, so the pressed colour still shows through); close
# hover is a white glyph over the red hover background.
HOVER_TILE="fill '#4B90DEDD' stroke none rectangle 0,0 30,30"
glyph "$OUT/title_maximize_normal.png" 30 "$GREY_TEXT" "$G_MAX"
glyph "$OUT/title_maximize_hover.png"  30 white "$G_MAX" "$HOVER_TILE"
glyph "$OUT/title_restore_normal.png"  30 "$GREY_TEXT" "$G_RESTORE"
glyph "$OUT/title_restore_hover.png"   30 white "$G_RESTORE" "$HOVER_TILE"
glyph "$OUT/title_close_normal.png"    30 "$GREY_TEXT" "$G_CLOSE"
glyph "$OUT/title_close_hover.png"     30 white "$G_CLOSE"

# File-select button: a small folder outline, 25 units.
folder() { # out colour
    icon "$1" 25 25 "fill none stroke '$2' stroke-width 1.5 stroke-linejoin round
        path 'M 6.5,8.5 L 10.5,8.5 L 12,10 L 18.5,10 L 18.5,16.5 L 6.5,16.5 Z'
        line 6.5,11.75 18.5,11.75"
}
folder "$OUT/btn_fileselect_normal.png"   "$GREY_MUTED"
folder "$OUT/btn_fileselect_active.png"   white
folder "$OUT/btn_fileselect_disabled.png" "$GREY_OFF"

# ---------------------------------------------------------------- tab icons
# Outline icons in 24 units, stroke 2; drawn at 24 px (blue, selected tab) and
# at 48 px (white, unselected tab; shown scaled to 24 px).

# A bar camera on a small stand.
T_DEVICE="roundrectangle 3,6 21,14 3,3
    line 12,14 12,18  line 8,19 16,19
    fill COLOUR stroke none circle 12,10 14.2,10"

# A gear: six teeth around a ring, with a round hub.
T_GEAR=$(awk 'BEGIN {
    pi = atan2(0, -1); cx = 12; cy = 12; R = 10; r = 7.4; n = 6
    p = ""
    for (i = 0; i < n; i++) {
        a = i * 360 / n
        split((a - 19) " " (a - 11) " " (a + 11) " " (a + 19), A, " ")
        rad[1] = r; rad[2] = R; rad[3] = R; rad[4] = r
        for (j = 1; j <= 4; j++) {
            t = A[j] * pi / 180
            p = p sprintf("%s %.3f,%.3f ", (p == "" ? "M" : "L"), cx + rad[j] * cos(t), cy + rad[j] * sin(t))
        }
    }
    printf "path '\''%s Z'\'' circle 12,12 15,12", p
}')

# A question mark in a ring.
T_HELP="circle 12,12 21,12
    path 'M 9.3,9.6 A 2.8,2.8 0 1 1 13.3,12.1 C 12.4,12.6 12,13.1 12,14.2'
    fill COLOUR stroke none circle 12,17.3 13.25,17.3"

tab() { # name glyph
    local name=$1 g=$2 size colour q
    for variant in 1 2; do
        if [ "$variant" = 1 ]; then size=48; colour=white; else size=24; colour=$BAR_BLUE; fi
        q="'$colour'"
        icon "$OUT/${name}${variant}.png" "$size" 24 "fill none stroke '$colour' stroke-width 2
            stroke-linecap round stroke-linejoin round
            ${g//COLOUR/$q}"
    done
}
tab tab_device "$T_DEVICE"
tab tab_update "$T_GEAR"
tab tab_help "$T_HELP"

# ---------------------------------------------------------------- logos
# Camera mark used by both logos, in a 40 x 24 box: a rounded bar with a lens.
mark() { # colour lens-colour
    echo "fill '$1' stroke none roundrectangle 1,3 39,19 8,8
        fill '$2' circle 20,11 25,11
        fill '$1' circle 20,11 22.2,11
        fill '$1' roundrectangle 17,19 23,22 1,1"
}

# Window icon: the mark, white, on a blue rounded tile.
"$IM" -size 256x256 gradient:"$BLUE"-"$BLUE_DARK" \
    \( -size 256x256 xc:black -fill white -draw "roundrectangle 8,8 247,247 52,52" \) \
    -alpha off -compose CopyOpacity -composite "$TMP/tile.png"
icon "$TMP/mark_w.png" 256 256 "translate 28,60 scale 5,5 $(mark white "$BLUE_DARK")"
"$IM" "$TMP/tile.png" "$TMP/mark_w.png" -compose Over -composite \
    -define png:color-type=6 "PNG32:$OUT/logo_title.png"

# Title bar logo (160 x 58, white on the blue bar): the mark and the name.
icon "$TMP/logo_mark.png" 160 160 "translate 6,19 scale 0.85,0.85 $(mark white "$BAR_BLUE")"
"$IM" -size 640x232 xc:none -font DejaVu-Sans-Bold -pointsize 80 -fill white \
    -gravity West -annotate +168+0 cam \
    -font DejaVu-Sans -annotate +"$((168 + 4 * $("$IM" -font DejaVu-Sans-Bold -pointsize 20 label:cam -format %w info:) - 14))"+0 keeper \
    -filter Box -resize 160x58! "$TMP/logo_text.png"
"$IM" "$TMP/logo_mark.png" -crop 160x58+0+0 +repage "$TMP/logo_text.png" -compose Over -composite \
    -define png:color-type=6 "PNG32:$OUT/new_logo_3.png"

# ---------------------------------------------------------------- large pictures
# shape OUT W H GRADIENT MVG: fill the shape drawn by MVG (W x H canvas) with
# an ImageMagick gradient ("gradient:a-b", "radial-gradient:a-b" or a colour
# "xc:c"). GRADIENT may end in "@90" to run left to right.
shape() {
    local out=$1 w=$2 h=$3 fill=$4 mvg=$5
    local src=()
    case $fill in
        *@90) src=(-size "${h}x${w}" "${fill%@90}" -rotate -90) ;;
        *)    src=(-size "${w}x${h}" "$fill") ;;
    esac
    "$IM" "${src[@]}" \
        \( -size "${w}x${h}" xc:black -fill white -stroke none -draw "$mvg" \) \
        -alpha off -compose CopyOpacity -composite "PNG32:$out"
}

# place W H OUT layer+X+Y...: stack the layers on a transparent canvas.
place() {
    local w=$1 h=$2 out=$3; shift 3
    local args=() l
    for l in "$@"; do args+=(-page "+${l#*+}" "${l%%+*}"); done
    "$IM" -size "${w}x${h}" xc:none "${args[@]}" -background none -layers flatten \
        -define png:color-type=6 "PNG32:$out"
}

# dots X0 Y0 X1 Y1 STEP R: a staggered grid of circles filling a rounded box.
dots() {
    awk -v x0="$1" -v y0="$2" -v x1="$3" -v y1="$4" -v s="$5" -v r="$6" 'BEGIN {
        row = 0
        for (y = y0 + s / 2; y <= y1 - s / 2 + 0.01; y += s * 0.866) {
            off = (row++ % 2) ? s / 2 : 0
            for (x = x0 + s / 2 + off; x <= x1 - s / 2 + 0.01; x += s)
                printf "circle %.1f,%.1f %.1f,%.1f ", x, y, x + r, y
        }
    }'
}

# camera W H PREFIX palette...: the bar camera, front on, filling a W x H
# layer (W about 3.8 x H). Writes PREFIX.png.
camera() {
    local w=$1 h=$2 p=$3
    local body1=$4 body2=$5 face1=$6 face2=$7 grille=$8 ring=$9 glass1=${10} glass2=${11} led=${12}
    local rb=$((h * 23 / 100)) ins=$((h / 10)) cx=$((w / 2)) cy=$((h / 2))
    local ri=$((rb - ins / 2))
    shape "$TMP/$p-body.png" "$w" "$h" "gradient:$body1-$body2" \
        "roundrectangle 0,0 $((w - 1)),$((h - 1)) $rb,$rb"
    shape "$TMP/$p-face.png" "$w" "$h" "gradient:$face1-$face2" \
        "roundrectangle $ins,$ins $((w - 1 - ins)),$((h - 1 - ins)) $ri,$ri"
    # Speaker grilles either side of the lens.
    local gy0=$((ins * 2 + h / 20)) gy1=$((h - ins * 2 - h / 20))
    local gl0=$((ins * 2 + h / 10)) gl1=$((cx - h * 62 / 100))
    local gr0=$((cx + h * 62 / 100)) gr1=$((w - ins * 2 - h / 10))
    local step=$((h / 13)) dr
    dr=$(awk -v s="$step" 'BEGIN { printf "%.1f", s * 0.24 }')
    "$IM" -size "${w}x${h}" xc:none -fill "$grille" -stroke none \
        -draw "$(dots $gl0 $gy0 $gl1 $gy1 $step "$dr") $(dots $gr0 $gy0 $gr1 $gy1 $step "$dr")" \
        "PNG32:$TMP/$p-grille.png"
    # Lens: housing, dark ring, glass with a gradient, pupil and highlights.
    local R1=$((h * 40 / 100)) R2=$((h * 34 / 100)) R3=$((h * 29 / 100)) R4=$((h * 14 / 100))
    shape "$TMP/$p-housing.png" "$w" "$h" "gradient:$body1-$face2" "circle $cx,$cy $((cx + R1)),$cy"
    local gd=$((2 * R3))
    shape "$TMP/$p-glass.png" "$gd" "$gd" "radial-gradient:$glass1-$glass2" \
        "circle $R3,$R3 $((2 * R3 - 1)),$R3"
    "$IM" -size "${w}x${h}" xc:none -stroke none \
        -fill "$ring" -draw "circle $cx,$cy $((cx + R2)),$cy" \
        -page +$((cx - R3))+$((cy - R3)) "$TMP/$p-glass.png" -background none -layers flatten \
        -fill "$face2" -draw "circle $cx,$cy $((cx + R4)),$cy" \
        -fill none -stroke '#9CC2FF50' -strokewidth $((h / 60 + 1)) \
        -draw "fill none stroke-linecap round stroke-linejoin round path '$(arcpath $cx $cy $((R3 * 3 / 4)) 160 245)'" \
        -stroke none \
        -fill '#FFFFFFB0' -draw "circle $((cx - R3 * 4 / 10)),$((cy - R3 * 4 / 10)) $((cx - R3 * 4 / 10 + R3 / 7)),$((cy - R3 * 4 / 10))" \
        -fill '#FFFFFF70' -draw "circle $((cx - R3 / 8)),$((cy - R3 * 6 / 10)) $((cx - R3 / 8 + R3 / 16)),$((cy - R3 * 6 / 10))" \
        -fill "$led" -draw "circle $((cx + R1 + h / 9)),$cy $((cx + R1 + h / 9 + h / 40)),$cy" \
        -fill "$face2" -draw "circle $((cx - R1 - h / 9)),$cy $((cx - R1 - h / 9 + h / 60)),$cy" \
        -fill none -stroke '#FFFFFF26' -strokewidth $((h / 100 + 1)) \
        -draw "roundrectangle $((ins / 2)),$((ins / 2)) $((w - 1 - ins / 2)),$((h - 1 - ins / 2)) $((rb - ins / 4)),$((rb - ins / 4))" \
        "PNG32:$TMP/$p-lens.png"
    place "$w" "$h" "$TMP/$p.png" "$TMP/$p-body.png+0+0" "$TMP/$p-face.png+0+0" \
        "$TMP/$p-grille.png+0+0" "$TMP/$p-housing.png+0+0" "$TMP/$p-lens.png+0+0"
}

# The supported camera: 1282 x 1912, a dark bar camera on a floor stand.
W=1282 H=1912
camera 1140 300 cam '#4A505A' '#1E2126' '#24282E' '#101215' '#3A414B' '#07080A' '#2E4A7A' '#05070C' "$BLUE_LIGHT"
CAM_Y=290
# Mount block under the bar, telescoping pole, collar and a round weighted base.
shape "$TMP/mount.png" 140 70 "gradient:#2E333A-#15171B" "roundrectangle 0,0 139,69 14,14"
shape "$TMP/pole.png" 56 840 "gradient:#8C929B-#E4E7EB@90" "rectangle 0,0 27,839"
shape "$TMP/pole2.png" 56 840 "gradient:#E4E7EB-#7E848D@90" "rectangle 28,0 55,839"
shape "$TMP/collar.png" 80 44 "gradient:#2E333A-#15171B" "roundrectangle 0,0 79,43 10,10"
shape "$TMP/base-side.png" 700 150 "gradient:#2A2E34-#121417@90" \
    "ellipse 350,80 348,60 0,360 rectangle 2,40 698,80"
shape "$TMP/base-top.png" 700 100 "gradient:#4A505A-#24282E" "ellipse 350,45 348,44 0,360"
"$IM" -size 900x200 xc:none -fill '#0000002E' -draw "ellipse 450,100 400,42 0,360" \
    -blur 0x18 "PNG32:$TMP/shadow.png"
place "$W" "$H" "$OUT/pellary_888.png" \
    "$TMP/shadow.png+191+$((CAM_Y + 1230))" \
    "$TMP/pole.png+613+$((CAM_Y + 330))" "$TMP/pole2.png+613+$((CAM_Y + 330))" \
    "$TMP/collar.png+601+$((CAM_Y + 760))" \
    "$TMP/base-side.png+291+$((CAM_Y + 1160))" "$TMP/base-top.png+291+$((CAM_Y + 1155))" \
    "$TMP/mount.png+571+$((CAM_Y + 290))" \
    "$TMP/cam.png+71+$CAM_Y"

# No device: the same camera in pale greys with a broken-link badge, 768 x 768.
camera 600 158 pale '#EEF0F3' '#DCE0E6' '#E6E9ED' '#D6DBE1' '#C9CFD7' '#CDD2D9' '#E4E8ED' '#C3C9D2' '#D0D5DC'
shape "$TMP/pale-neck.png" 60 60 "gradient:#DCE0E6-#CDD2D9" "rectangle 0,0 59,59"
shape "$TMP/pale-base.png" 300 60 "gradient:#E9ECF0-#D3D8DE" "ellipse 150,30 148,26 0,360"
# Badge: a white disc with two chain links pulled apart and three sparks.
LINK="roundrectangle -54,-25 54,25 25,25"
icon "$TMP/badge.png" 260 260 "
    fill white stroke '#DCE0E6' stroke-width 6 circle 130,130 130,6
    push graphic-context translate 130,130 rotate -45
      fill none stroke '$BLUE' stroke-width 18 stroke-linecap round
      push graphic-context translate -44,0 $LINK pop graphic-context
      push graphic-context translate 44,0 $LINK pop graphic-context
      fill '#FFFFFF' stroke none rectangle -17,-50 17,50
      stroke '$BLUE' stroke-width 8
      line -6,-44 -6,-64  line 6,44 6,64  line -14,-32 -30,-40  line 14,32 30,40
    pop graphic-context"
NY=172
place 768 768 "$OUT/no_device.png" \
    "$TMP/pale-base.png+234+$((NY + 208))" "$TMP/pale-neck.png+354+$((NY + 150))" \
    "$TMP/pale.png+84+$NY" "$TMP/badge.png+470+$((NY + 170))"

# ---------------------------------------------------------------- animations
# GIF has one-bit transparency: each frame is drawn anti-aliased, its partly
# covered pixels are blended with MATTE (the colour the animation is shown on)
# and the rest is cut at half coverage.
gif_frame() { # out size matte mvg
    local out=$1 size=$2 matte=$3 mvg=$4
    icon "$TMP/frame.png" "$size" "$size" "$mvg"
    "$IM" \( "$TMP/frame.png" -background "$matte" -flatten \) \
        \( "$TMP/frame.png" -alpha extract -threshold 50% \) \
        -alpha off -compose CopyOpacity -composite "PNG32:$out"
}

# upgrading.gif: 128 x 128, a white arc running round a faint ring, shown on
# the page's dark translucent overlay (about #696969).
N=24
for ((i = 0; i < N; i++)); do
    a0=$((i * 360 / N - 90))
    arc=$(arcpath 64 64 46 $a0 $((a0 + 100)))
    gif_frame "$TMP/up_$(printf %02d "$i").png" 128 '#696969' "fill none stroke-width 12
        stroke '#8E949C' circle 64,64 110,64
        stroke white stroke-linecap round stroke-linejoin round path '$arc'"
done
"$IM" -delay 4 -loop 0 -dispose Background "$TMP"/up_*.png "$OUT/upgrading.gif"

# waiting.gif: 64 x 64, twelve blue dots fading round a circle, shown on the
# dimmed window (about #DFDFDF).
N=12
for ((i = 0; i < N; i++)); do
    dotsmvg=$(awk -v i="$i" -v n="$N" 'BEGIN {
        pi = atan2(0, -1); c = 32; r = 22
        split("31 111 209", hi, " "); split("197 218 243", lo, " ")
        for (k = 0; k < n; k++) {
            age = (i - k + n) % n; f = age / (n - 1)
            a = k * 360 / n - 90; x = c + r * cos(a * pi / 180); y = c + r * sin(a * pi / 180)
            d = 4.6 - 1.8 * f
            printf "fill #%02X%02X%02X circle %.2f,%.2f %.2f,%.2f ", hi[1] + (lo[1] - hi[1]) * f, hi[2] + (lo[2] - hi[2]) * f, hi[3] + (lo[3] - hi[3]) * f, x, y, x + d, y
        }
    }')
    gif_frame "$TMP/wait_$(printf %02d "$i").png" 64 '#DFDFDF' "stroke none $dotsmvg"
done
"$IM" -delay 8 -loop 0 -dispose Background "$TMP"/wait_*.png "$OUT/waiting.gif"

# No time stamps or colour-profile chunks: the same script gives the same bytes.
for f in "$OUT"/*.png; do
    "$IM" "$f" -strip -define png:exclude-chunk=date,time -define png:color-type=6 "PNG32:$f"
done

echo "pictures written to $OUT"
