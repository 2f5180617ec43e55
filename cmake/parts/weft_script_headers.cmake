# The plug-in facilities' own page scripts, whose "@...@" placeholders the facilities fill at run
# time, and the GTK backend's page-bridge scripts.
weft_embed_scripts(weft/facilities/js weft_facility_js.h weft::facility_js)
weft_embed_scripts(weft/linux/js weft_linux_js.h weft::linux_js)
