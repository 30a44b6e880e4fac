# Box2D's build, shared by scripts/native-libs and scripts/web-build so that the native program
# and the web build run the same physics code: Debian's Box2D 2.4.1 source package with one
# change, box2d-no-timers.patch (the profile timers, which read the clock with gettimeofday a
# dozen times a step for figures the game never reads, compile to nothing; the web build's
# Box2D never had them), built with
#   - src/platform/math/box2d_math.h included ahead of every source, which routes Box2D's sinf,
#     cosf, atan2f and expf to the game's own (the same bits on every build);
#   - -ffp-contract=off: no multiply-add is fused, whatever the target offers;
#   - no fast-math (CMake's Release flags: -O3 -DNDEBUG).
# Sourced; the caller has `root` set to the checkout.

box2d_recipe_files=("$root/scripts/box2d-recipe.sh" "$root/scripts/box2d-no-timers.patch"
                    "$root/src/platform/math/box2d_math.h")

# A patched copy of the source folder $1 in $2 (the unpacked source stays as Debian ships it).
box2d_source() {
  rm -rf "$2"
  cp -a "$1" "$2"
  patch -s -d "$2" -p1 < "$root/scripts/box2d-no-timers.patch"
}

box2d_cmake_args=(
  -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF
  "-DCMAKE_CXX_FLAGS=-include $root/src/platform/math/box2d_math.h -ffp-contract=off -DB2_NO_TIMERS"
)

# A digest of the recipe: a library built from another one is built again.
box2d_recipe_sum() { cat "${box2d_recipe_files[@]}" | sha256sum | cut -c1-16; }
