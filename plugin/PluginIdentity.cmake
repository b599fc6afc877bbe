# How TARNGLOAM presents itself: to hosts, to package managers and in the folders it installs into.
# Everything else takes these from here: CMake directly, the shell scripts through the identity.sh
# each build writes, the packages through files CMake configures.
#
# The two four-character codes derive the VST3 class IDs that saved projects use to find the
# plug-in again, and LV2 hosts store the plug-in URI in their sessions: never change any of them.
set(TARNGLOAM_PRODUCT "TARNGLOAM")
set(TARNGLOAM_VENDOR "Vorla")
set(TARNGLOAM_VERSION "1.0.0")
set(TARNGLOAM_LV2_URI "urn:vorla:tarngloam")
# The Debian package, and the commands and folders named after it.
set(TARNGLOAM_PACKAGE "tarngloam")
set(TARNGLOAM_CONTACT "Vorla <support@vorla.invalid>")
# Below a VST3 presets folder: where hosts' preset browsers look for a vendor's plug-in.
set(TARNGLOAM_PRESET_FOLDER "${TARNGLOAM_VENDOR}/${TARNGLOAM_PRODUCT}")

set(TARNGLOAM_PLUGIN_IDENTITY
    PRODUCT_NAME "${TARNGLOAM_PRODUCT}"
    PLUGIN_NAME "${TARNGLOAM_PRODUCT}"
    COMPANY_NAME "${TARNGLOAM_VENDOR}"
    COMPANY_WEBSITE ""
    COMPANY_EMAIL ""
    VERSION ${TARNGLOAM_VERSION}
    PLUGIN_MANUFACTURER_CODE Vorl
    PLUGIN_CODE Glom
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx
    VST2_CATEGORY kPlugCategEffect
    LV2URI "${TARNGLOAM_LV2_URI}"
    COPY_PLUGIN_AFTER_BUILD FALSE
)
