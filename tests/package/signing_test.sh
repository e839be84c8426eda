#!/usr/bin/env bash
# scripts/package --sign with a throwaway self-signed certificate made here: every shipped
# program carries a signature that verifies against that certificate, SHA256SUMS is made
# after signing, and the package passes its check. An unsigned package made after it has
# the same zip and SHA256SUMS bytes as the one made before it (PACKAGE_DIR, from
# scripts/test): signing leaves nothing behind in the builds.
#   signing_test.sh SOURCE_DIR PACKAGE_DIR
# Exits 77 (skipped) when PACKAGE_DIR has not been made.
set -euo pipefail
source_dir="$1"
package="$2"
name="$(basename "$package")"
if [ ! -d "$package" ] || [ ! -f "$package.zip" ]; then
  echo "skipped: no package at $package"
  exit 77
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Velmo throwaway test signer" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$scratch/key.pem" -out "$scratch/cert.pem" \
  2>/dev/null
openssl pkcs12 -export -inkey "$scratch/key.pem" -in "$scratch/cert.pem" \
  -out "$scratch/cert.pfx" -passout pass:throwaway

status=0
fail() { echo "FAIL $*"; status=1; }

echo "== signed package"
VELMO_SIGN_PASSWORD=throwaway "$source_dir/scripts/package" --sign "$scratch/cert.pfx" \
  --out "$scratch/signed" >"$scratch/signed.log" 2>&1 || { cat "$scratch/signed.log"; exit 1; }
signed="$scratch/signed/$name"
programs=0
while IFS= read -r -d '' program; do
  programs=$((programs + 1))
  if osslsigncode verify -CAfile "$scratch/cert.pem" -in "$program" >"$scratch/verify.log" 2>&1; then
    echo "ok   ${program#"$signed/"}: signature verifies"
  else
    cat "$scratch/verify.log"
    fail "${program#"$signed/"}: signature does not verify"
  fi
done < <(find "$signed" -name '*.exe' -print0 | sort -z)
[ "$programs" -gt 0 ] || fail "no program in the signed package"
/usr/bin/python3 "$(dirname "$0")/check_package.py" --signed --source "$source_dir" "$signed" \
  || fail "the signed package does not pass its check"

echo "== unsigned package made after it"
"$source_dir/scripts/package" --out "$scratch/plain" >"$scratch/plain.log" 2>&1 \
  || { cat "$scratch/plain.log"; exit 1; }
for file in "$name.zip" "$name/SHA256SUMS"; do
  if cmp -s "$scratch/plain/$file" "$(dirname "$package")/$file"; then
    echo "ok   $file: the same bytes as before"
  else
    fail "$file differs from the package made before signing"
  fi
done

if [ "$status" = 0 ]; then echo "signing: passed"; else echo "signing: failed"; fi
exit $status
