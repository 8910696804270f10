# Sourced by the other scripts: installs the Debian packages that building and testing need.
# As root the missing ones are installed with apt-get; otherwise the one line to run is printed.

CVR30_BUILD_PACKAGES="cmake ninja-build g++ qt6-base-dev libgl-dev scdoc"
# Packaging: cpack's Debian generator needs dpkg-dev (dpkg-shlibdeps) and file; the checks of the
# packages and of the files beside the programs need the rest.
CVR30_PACKAGE_PACKAGES="dpkg-dev file lintian appstream desktop-file-utils man-db bash-completion"
CVR30_TEST_PACKAGES="clang libclang-rt-14-dev clang-format libgtest-dev \
llvm xvfb xauth tftp-hpa tftpd-hpa bindfs python3 $CVR30_PACKAGE_PACKAGES"
# The README's pictures (scripts/screenshot): an X server, a window manager, a way to type into
# the window, and ImageMagick's import.
CVR30_SCREENSHOT_PACKAGES="xvfb xauth openbox xdotool imagemagick"
# The Windows programs: the MinGW-w64 cross compiler, wine64 to run their tests, GoogleTest's
# sources to build for it, and NSIS for the installer. Their tests run the window under wine on
# an X server of their own with a window manager, and drive it with xdotool.
CVR30_WINDOWS_PACKAGES="g++-mingw-w64-x86-64-posix wine64 googletest nsis"
CVR30_WINDOWS_TEST_PACKAGES="xvfb xauth x11-utils openbox xdotool"

ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$pkg")
    done
    ((${#missing[@]})) || return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

build_dir() {  # build_dir DIR [cmake options...]: configures with these options and builds
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir"
}
