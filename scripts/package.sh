#!/usr/bin/env bash
# Builds the Debian package of the work tree as it stands into dist/ and checks it with lintian:
# an error or a warning fails (those that cannot be fixed are overridden, with the reason, in
# debian/tesserine.lintian-overrides); the informational tags are shown.
# JOBS=n limits build parallelism (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"

bash scripts/setup.sh --packaging

version="$(dpkg-parsechangelog -S Version)"
arch="$(dpkg-architecture -q DEB_HOST_ARCH)"
# dpkg-buildpackage writes its results beside the source folder, so the sources are copied into a
# folder of their own under dist/: tracked and new files, nothing that git ignores.
stage="dist/stage"
source="$stage/tesserine-$version"
rm -rf "$stage"
mkdir -p "$source"
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
  if [ -e "$file" ]; then cp --parents -P -- "$file" "$source/"; fi
done

(cd "$source" && dpkg-buildpackage -us -uc -b -j"$jobs")

changes="tesserine_${version}_${arch}.changes"
rm -f dist/*.deb dist/*.changes dist/*.buildinfo
mv "$stage"/*.deb "$stage"/*.changes "$stage"/*.buildinfo dist/
rm -rf "$stage"

lintian --fail-on error,warning --display-info "dist/$changes"
echo "package: dist/tesserine_${version}_${arch}.deb"
