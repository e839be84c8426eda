#!/usr/bin/env bash
# scripts/package --sign with a throwaway self-signed certificate made here: every shipped
# program and both MSIs carry a signature that verifies against that certificate,
# SHA256SUMS is made after signing, and the package passes its check. A second signed
# package, made with the same certificate, has the same zip and MSI bytes: without a
# timestamp server the signing time is the package's source time. An unsigned package made
# after it has the same zip, SHA256SUMS and MSI bytes as the one made before it (PACKAGE_DIR,
# from scripts/test): signing leaves nothing behind in the builds. (make_package.py is run
# directly: scripts/test has run scripts/setup already.)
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
package() { /usr/bin/python3 "$source_dir/packaging/make_package.py" "$@"; }
for out in signed signed-again; do
  VELMO_SIGN_PASSWORD=throwaway package --sign "$scratch/cert.pfx" \
    --out "$scratch/$out" >"$scratch/$out.log" 2>&1 || { cat "$scratch/$out.log"; exit 1; }
done
signed="$scratch/signed/$name"
programs=0
while IFS= read -r -d '' program; do
  programs=$((programs + 1))
  if osslsigncode verify -CAfile "$scratch/cert.pem" -in "$program" >"$scratch/verify.log" 2>&1; then
    echo "ok   ${program#"$scratch/signed/"}: signature verifies"
  else
    cat "$scratch/verify.log"
    fail "${program#"$scratch/signed/"}: signature does not verify"
  fi
done < <(find "$scratch/signed" \( -name "*.exe" -o -name "*.msi" \) -print0 | sort -z)
[ "$programs" -gt 0 ] || fail "no program in the signed package"
/usr/bin/python3 "$(dirname "$0")/check_package.py" --signed --source "$source_dir" "$signed" \
  || fail "the signed package does not pass its check"

for file in "$name.zip" "$name-x64.msi" "$name-x86.msi"; do
  if cmp -s "$scratch/signed/$file" "$scratch/signed-again/$file"; then
    echo "ok   $file: two signed packages, the same bytes"
  else
    fail "$file differs between two signed packages"
  fi
done

echo "== unsigned package made after it"
package --out "$scratch/plain" >"$scratch/plain.log" 2>&1 || { cat "$scratch/plain.log"; exit 1; }
for file in "$name.zip" "$name/SHA256SUMS" "$name-x64.msi" "$name-x86.msi"; do
  if cmp -s "$scratch/plain/$file" "$(dirname "$package")/$file"; then
    echo "ok   $file: the same bytes as before"
  else
    fail "$file differs from the package made before signing"
  fi
done

if [ "$status" = 0 ]; then echo "signing: passed"; else echo "signing: failed"; fi
exit $status
