#!/usr/bin/env bash
# Prepares the PostgreSQL server that several stations share, on a Debian PC, as root:
#   pg-servidor.sh [--base NOMBRE] [--usuario NOMBRE] [--red DIRECCION/BITS]
# installs the server when it is missing, starts its cluster, creates the user and
# the database (owned by that user, closed to every other one) and prints what each
# station sets. The password comes on the standard input: typed twice without echo
# on a terminal, or the first line of a pipe; it is never an argument and never
# shown. Running it again changes the password and keeps the data.
#   --red 192.168.1.0/24   lets the stations of that network in (password checked
#                          with scram-sha-256) and makes the server listen on it
#   --conexion CADENA      works on a server already running, through that psql
#                          connection string of a superuser (installs nothing)
set -euo pipefail

base=talomir
usuario=talomir
red=""
conexion=""

falla() { echo "pg-servidor: $*" >&2; exit 1; }
uso() {
  echo "uso: $0 [--base NOMBRE] [--usuario NOMBRE] [--red DIRECCION/BITS] [--conexion CADENA]" >&2
  echo "     la clave llega por la entrada estándar, nunca como argumento" >&2
  exit 2
}

while [ $# -gt 0 ]; do
  case "$1" in
    --base) [ $# -ge 2 ] || uso; base=$2; shift 2 ;;
    --usuario) [ $# -ge 2 ] || uso; usuario=$2; shift 2 ;;
    --red) [ $# -ge 2 ] || uso; red=$2; shift 2 ;;
    --conexion) [ $# -ge 2 ] || uso; conexion=$2; shift 2 ;;
    *) uso ;;
  esac
done

# Names go into SQL as identifiers and into pg_hba.conf as words: only plain ones.
nombre_valido() { [[ $1 =~ ^[a-z_][a-z0-9_]*$ ]] && [ ${#1} -le 63 ] && [[ $1 != pg_* ]]; }
nombre_valido "$base" || falla "la base \"$base\" no sirve: minúsculas, dígitos y _, sin empezar por dígito ni por pg_"
nombre_valido "$usuario" || falla "el usuario \"$usuario\" no sirve: minúsculas, dígitos y _, sin empezar por dígito ni por pg_"
case "$usuario" in postgres|public|all) falla "el usuario \"$usuario\" es un nombre reservado del servidor: elija otro" ;; esac
case "$base" in postgres|template0|template1|all|sameuser|samerole|replication) falla "la base \"$base\" es un nombre reservado del servidor: elija otra" ;; esac

if [ -n "$red" ]; then
  [ -z "$conexion" ] || falla "--red arregla el servidor de esta PC: no va con --conexion"
  [[ $red =~ ^([0-9]{1,3})\.([0-9]{1,3})\.([0-9]{1,3})\.([0-9]{1,3})/([0-9]{1,2})$ ]] ||
    falla "la red \"$red\" no es DIRECCION/BITS (por ejemplo 192.168.1.0/24)"
  for octeto in "${BASH_REMATCH[@]:1:4}"; do
    [ "$octeto" -le 255 ] || falla "la red \"$red\" no es una dirección IPv4"
  done
  [ "${BASH_REMATCH[5]}" -le 32 ] || falla "la red \"$red\" tiene más de 32 bits"
fi

# The password, before anything is changed.
clave=""
if [ -t 0 ]; then
  read -rs -p "Clave para el usuario $usuario: " clave; echo >&2
  read -rs -p "La misma clave otra vez: " otra; echo >&2
  [ "$clave" = "$otra" ] || falla "las dos claves no son iguales; no se cambió nada"
  unset otra
else
  IFS= read -r clave || [ -n "$clave" ] || falla "no llegó la clave por la entrada estándar; no se cambió nada"
  clave=${clave%$'\r'}
fi
[ -n "$clave" ] || falla "la clave está vacía; no se cambió nada"

version=""
cluster=""
if [ -z "$conexion" ]; then
  [ "$(id -u)" -eq 0 ] || falla "se corre como root (sudo $0 ...), o con --conexion sobre un servidor ya preparado"
  if ! dpkg-query -W -f='${Status}' postgresql 2>/dev/null | grep -q "install ok installed"; then
    echo "Instalando el servidor PostgreSQL..."
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq postgresql
  fi
  # The cluster Debian's package makes ("main") of the newest version, else the
  # newest one there is; a PC without any gets "main".
  elegir() {
    pg_lsclusters -h 2>/dev/null | sort -k1,1Vr | awk 'NR == 1 { v = $1 } $1 == v' |
      awk '$2 == "main" { print; found = 1; exit } NR == 1 { first = $0 } END { if (!found && first != "") print first }'
  }
  linea=$(elegir || true)
  if [ -z "$linea" ]; then
    version=$(ls /usr/lib/postgresql | sort -V | tail -n 1)
    [ -n "$version" ] || falla "no se encuentra el servidor en /usr/lib/postgresql"
    pg_createcluster "$version" main >/dev/null
    linea=$(elegir)
  fi
  read -r version cluster puerto estado _ <<<"$linea"
  if [ "$estado" != "online" ]; then
    pg_ctlcluster "$version" "$cluster" start || falla "el servidor $version/$cluster no arranca: vea journalctl o /var/log/postgresql"
  fi
  admin() { runuser -u postgres -- psql -X -q -v ON_ERROR_STOP=1 -p "$puerto" "$@"; }
else
  admin() { psql -X -q -v ON_ERROR_STOP=1 "$conexion" "$@"; }
fi

# The SQL files hold no secret; the server's user reads them.
trabajo=$(mktemp -d)
trap 'rm -rf "$trabajo"' EXIT
chmod 755 "$trabajo"

# What is there already: a user that administers the server is not made a shop's
# user, and a database of another owner is not taken over.
cat >"$trabajo/estado.sql" <<'SQL'
SELECT (SELECT CASE WHEN rolsuper OR rolcreaterole OR rolcreatedb OR rolreplication OR rolbypassrls
                    THEN 'admin' ELSE 'comun' END FROM pg_roles WHERE rolname = :'usuario'),
       (SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = :'base');
SQL
chmod 644 "$trabajo/estado.sql"
IFS='|' read -r rol duenio < <(admin -At -v usuario="$usuario" -v base="$base" -f "$trabajo/estado.sql") ||
  falla "no se pudo consultar el servidor"
[ "$rol" != "admin" ] || falla "el usuario $usuario administra el servidor: elija otro nombre; no se cambió nada"
[ -z "$duenio" ] || [ "$duenio" = "$usuario" ] ||
  falla "la base $base ya existe y es del usuario $duenio: elija otro nombre; no se cambió nada"

# The password reaches psql on its standard input (\prompt reads it there under -f)
# and the statement as a quoted literal; the session logs no statement holding it.
cat >"$trabajo/crear.sql" <<'SQL'
\set VERBOSITY terse
SET log_statement = 'none';
SET log_min_error_statement = 'panic';
SET log_min_duration_statement = -1;
\prompt clave
SELECT format('CREATE ROLE %I', :'usuario')
 WHERE NOT EXISTS (SELECT FROM pg_roles WHERE rolname = :'usuario') \gexec
ALTER ROLE :"usuario" WITH LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS
  PASSWORD :'clave';
\unset clave
SELECT format('CREATE DATABASE %I OWNER %I ENCODING ''UTF8'' TEMPLATE template0', :'base', :'usuario')
 WHERE NOT EXISTS (SELECT FROM pg_database WHERE datname = :'base') \gexec
REVOKE ALL ON DATABASE :"base" FROM PUBLIC;
SQL
chmod 644 "$trabajo/crear.sql"
printf '%s\n' "$clave" | admin -v usuario="$usuario" -v base="$base" -f "$trabajo/crear.sql" >/dev/null ||
  falla "el servidor no aceptó el usuario o la base (vea el mensaje de arriba)"
unset clave

host="SERVIDOR"
if [ -z "$conexion" ]; then
  if [ -n "$red" ]; then
    hba=$(admin -At -c 'SHOW hba_file')
    permiso="host $base $usuario $red scram-sha-256"
    grep -qxF "$permiso" "$hba" || printf '%s\n' "$permiso" >>"$hba"
    admin -c "ALTER SYSTEM SET listen_addresses = '*'" >/dev/null
    pg_ctlcluster "$version" "$cluster" restart || falla "el servidor $version/$cluster no volvió a arrancar"
  fi
  host=$(hostname -I 2>/dev/null | awk '{print $1}')
  [ -n "$host" ] || host=$(hostname)
else
  puerto=$(admin -At -c 'SHOW port')
fi

echo "Listo: la base $base es del usuario $usuario en el puerto $puerto."
if [ -z "$conexion" ] && [ -z "$red" ]; then
  echo "El servidor atiende sólo a esta PC: para las demás estaciones vuelva a correrlo con"
  echo "--red y la red del negocio (por ejemplo --red 192.168.1.0/24)."
fi
echo "En cada estación, una vez:"
echo "  talomir-estacion servidor host=$host puerto=$puerto base=$base usuario=$usuario"
echo "y escriba la misma clave cuando la pida."
