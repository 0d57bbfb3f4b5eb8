#!/bin/sh
# The package's metadata: AppStream validation passes, and the version being
# built has its release in the metadata and its entry in the changelog.
#   check_metadata.sh SOURCE_DIR VERSION
set -u
src=$1 version=$2
meta=$src/packaging/can-quarvel.metainfo.xml
status=0
if ! appstreamcli validate --no-net "$meta"; then
    echo "appstreamcli validate failed" >&2
    status=1
fi
grep -q "<release version=\"$version\"" "$meta" || { echo "no <release version=\"$version\"> in $meta" >&2; status=1; }
head -n 1 "$src/packaging/changelog" | grep -q "($version)" ||
    { echo "packaging/changelog does not begin with $version" >&2; status=1; }
for page in can-quarvel.1 can-quarvel-log.1; do
    grep -q "\"CAN-Quarvel $version\"" "$src/packaging/$page" || { echo "$page is not for $version" >&2; status=1; }
done
exit $status
