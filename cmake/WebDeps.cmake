# The library source archives of the web build, pinned: the versions of the desktop's Debian
# packages. scripts/web-deps.sh reads this file too.
set(WEB_BULLET_ARCHIVE bullet_3.24+dfsg.orig.tar.xz)
set(WEB_BULLET_SHA256 43c1edae2024ba18bb5d7bfd3bb2394b066a79151a29789504a2d8efcdc333d7)
set(WEB_SDL2_ARCHIVE libsdl2_2.26.5+dfsg.orig.tar.gz)
set(WEB_SDL2_SHA256 b3f2c822151804125d08db94c65852f711c2e5df2145a59da120748dc32eb9c3)
set(WEB_IMGUI_ARCHIVE imgui_1.86+ds.orig.tar.xz)
set(WEB_IMGUI_SHA256 0dace0e8e57d298eb6e93af12dc19420cb96330832f6495c733b90aeeef11f64)
set(WEB_SQLITE_ARCHIVE sqlite3_3.40.1.orig.tar.xz)
set(WEB_SQLITE_SHA256 aaa776260ab4dc976db34aa7891819484c8676b5b2783123ebc6301e2ca5d655)
# Recast/Detour at commit e75adf86f91eb3082220085e42dda62679f9a3ea, as Debian packages it.
set(WEB_RECAST_ARCHIVE recastnavigation-1.5.1-e75adf8.tar.gz)
set(WEB_RECAST_SHA256 8989b6e2b50721fe91b646be21fcbfc0de709d3591a54c3a95c25212efa0f238)
