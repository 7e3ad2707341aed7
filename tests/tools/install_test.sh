#!/usr/bin/env bash
# Install and package right after scripts/run, as a user would: in a copy
# of the sources, as a user who is not root (nobody, when run as root), on a
# PATH without lintian, valgrind, groff or Python. Then the installed
# programs run, and the Debian package holds every program and manual page,
# the licence, and versioned dependencies that cover what its binaries need,
# stripped.
# Arguments: the source folder, then the companion programs.
set -u
source=$1
shift
programs=(pointrec "$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
fail() {
    echo "FAIL: $*"
    exit 1
}

mkdir "$work/src" "$work/home" "$work/bin"
tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$work/src" -xf -
# Every program of this PATH but the test legs' tools.
IFS=: read -ra path_folders <<<"$PATH"
for folder in "${path_folders[@]}"; do
    for tool in "$folder"/*; do
        name=${tool##*/}
        case $name in lintian* | valgrind* | groff* | python3*) continue ;; esac
        [ -x "$tool" ] && [ ! -e "$work/bin/$name" ] && ln -s "$tool" "$work/bin/$name"
    done
done
as_user=(env HOME="$work/home" PATH="$work/bin")
if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody "$work/src" "$work/home"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups "${as_user[@]}")
fi
prefix=$work/home/prefix

(cd "$work/src" && "${as_user[@]}" scripts/run <examples/points.txt >"$work/run.bin" 2>"$work/run.log") ||
    { cat "$work/run.log"; fail "scripts/run"; }
cmp -s "$work/run.bin" "$source/examples/points.bin" || fail "scripts/run did not convert the sample"
build=$work/src/build/native
! grep -qiE '^gtest' "$build/CMakeCache.txt" || fail "the build of scripts/run looked for GoogleTest"
"${as_user[@]}" cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install after scripts/run"; }
installed=(share/doc/pointrec/copyright share/doc/pointrec/changelog.gz)
for program in "${programs[@]}"; do
    installed+=("bin/$program" "share/man/man1/$program.1.gz")
done
for file in "${installed[@]}"; do
    [ -e "$prefix/$file" ] || fail "$file not installed"
done
"$prefix/bin/pointrec" <"$source/examples/points.txt" 2>/dev/null | "$prefix/bin/pointrec-dump" |
    diff -u "$source/examples/points.dump" - || fail "the installed programs"
"$prefix/bin/pointrec-check" <"$source/examples/points.txt" | grep -q '^line 4: no record' ||
    fail "the installed checker"
# Every link of the installed README to a file leads to an installed file.
docs=$prefix/share/doc/pointrec
[ -e "$docs/README.md" ] || fail "README.md not installed"
for link in $(grep -o '](\([^)#:]*\))' "$docs/README.md" | sed 's/^](\(.*\))$/\1/' | sort -u); do
    [ -e "$docs/$link" ] || fail "the installed README links to $link, which is not installed"
done
# One version everywhere: the banner's.
version=$(sed -n 's/^project(pointrec VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
banner=$("$prefix/bin/pointrec" </dev/null 2>&1 >/dev/null | head -1)
[[ $banner == "pointrec $version:"* ]] || fail "the banner says '$banner', the project $version"
[ "$("$prefix/bin/pointrec" --version | tr -d '\r')" = "pointrec $version" ] || fail "pointrec --version"
for program in "${programs[@]}"; do
    "$prefix/bin/$program" --version | tr -d '\r' | grep -q " $version\$" || fail "$program --version"
    zcat "$prefix/share/man/man1/$program.1.gz" | grep -q "^\.TH .*\"pointrec $version\"" || fail "the $program manual page"
done
zcat "$docs/changelog.gz" | head -1 | grep -q "^pointrec ($version)" || fail "the changelog's version"
# A clone nobody may write to builds in a folder of the user's choosing.
mkdir "$work/readonly"
tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$work/readonly" -xf -
# Readable and runnable by everyone (the copy of a clone in a private folder would not be), written by no one.
chmod -R a+rX,a-w "$work/readonly"
"${as_user[@]}" POINTREC_BUILD_DIR="$work/home/elsewhere" "$work/readonly/scripts/run" --version \
    >"$work/readonly.out" 2>"$work/readonly.log" || { cat "$work/readonly.log"; fail "scripts/run in a read-only clone"; }
[ "$(tr -d '\r' <"$work/readonly.out")" = "pointrec $version" ] || fail "scripts/run --version in a read-only clone"
# Without a folder chosen, it says what to do instead of failing in cmake.
! "${as_user[@]}" "$work/readonly/scripts/run" </dev/null >/dev/null 2>"$work/readonly-hint.log" ||
    fail "scripts/run in a read-only clone without a build folder succeeded"
grep -q "POINTREC_BUILD_DIR" "$work/readonly-hint.log" || { cat "$work/readonly-hint.log"; fail "no hint of POINTREC_BUILD_DIR"; }
chmod -R u+w "$work/readonly"

(cd "$work/home" && "${as_user[@]}" cpack --config "$build/CPackConfig.cmake" -B "$work/home/package") \
    >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
package=$(ls "$work"/home/package/*.deb) || fail "no .deb"
contents=$(dpkg-deb -c "$package")
for file in "${installed[@]}"; do
    grep -q " ./usr/$file\$" <<<"$contents" || fail "./usr/$file missing from $(basename "$package")"
done
dpkg-deb --fsys-tarfile "$package" | tar -xOf - ./usr/share/doc/pointrec/copyright | grep -q '^MIT License$' ||
    fail "the copyright file does not hold the licence"
[ "$(dpkg-deb -f "$package" Version)" = "$version" ] || fail "the package's version is $(dpkg-deb -f "$package" Version)"

# Each library a packaged binary loads comes from a package it depends on
# with a least version; libc6's covers the newest GLIBC_ symbol version used.
depends=$(dpkg-deb -f "$package" Depends)
least_version() {  # least_version PACKAGE: the version in "PACKAGE (>= VERSION)"
    tr ',' '\n' <<<"$depends" | sed -n "s/^ *$1 (>= \\([^)]*\\))\$/\\1/p"
}
package_of() {  # package_of LIBRARY-PATH: the installed package that holds it
    local path real
    real=$(readlink -f "$1")
    for path in "$1" "$real" "${real#/usr}"; do
        dpkg -S "$path" 2>/dev/null | sed -n '1s/:.*//p' | grep . && return
    done
}
dpkg-deb -x "$package" "$work/unpacked"
# Stripped: no debug sections and no symbol table.
for binary in "${programs[@]}"; do
    sections=$(readelf -S -W "$work/unpacked/usr/bin/$binary") || fail "readelf cannot read $binary"
    grep -q ' \.text ' <<<"$sections" || fail "readelf shows no sections of $binary"
    unstripped=$(awk '{ for (i = 1; i <= NF; ++i) if ($i ~ /^\.(debug|symtab)/) print $i }' <<<"$sections")
    [ -z "$unstripped" ] || fail "the packaged $binary is not stripped: $(echo $unstripped)"
done
for binary in "${programs[@]}"; do
    binary=$work/unpacked/usr/bin/$binary
    for library in $(objdump -p "$binary" | awk '$1 == "NEEDED" { print $2 }'); do
        path=$(ldd "$binary" | awk -v name="$library" '$1 == name { print $3 }')
        needed=$(package_of "$path")
        [ -n "$needed" ] || fail "no package holds $library ($path)"
        [ -n "$(least_version "$needed")" ] ||
            fail "$(basename "$binary") loads $library from $needed, but the package depends on: $depends"
    done
done
glibc=$(objdump -T "$work"/unpacked/usr/bin/* | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -1)
libc6=$(least_version libc6)
dpkg --compare-versions "$libc6" ge "$glibc" || fail "the binaries need glibc $glibc; the package depends on: $depends"

# The Debian package checker: errors fail the test, warnings are shown.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/setup tests installs it)"
report=$(lintian "$package" 2>/dev/null) || true
[ -z "$report" ] || echo "$report"
grep -q '^E:' <<<"$report" && fail "lintian reports errors"
echo "installed after scripts/run and packaged: $(basename "$package"), depends on $depends"
