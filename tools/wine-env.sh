# Environment shared by the Wine runner scripts.
export WINEPREFIX=${HV_WINEPREFIX:-/var/cache/harvo-wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# No sound card here: a null ALSA device lets the sound APIs start.
hv_alsa_conf=$WINEPREFIX/../harvo-alsa-null.conf
if [ ! -f "$hv_alsa_conf" ]; then
    mkdir -p "$(dirname "$hv_alsa_conf")"
    printf '</usr/share/alsa/alsa.conf>\npcm.!default { type null }\nctl.!default { type hw card 0 }\n' > "$hv_alsa_conf"
fi
export ALSA_CONFIG_PATH=$hv_alsa_conf
