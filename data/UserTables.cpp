// Users, the address book with its categories, towns and provinces, the
// reminders, the dated topics and the free texts. Field order, types and widths,
// keys, memo sizes, file names and versions are the layout of the data files.
#include "data/DeclarationHelpers.h"
#include "data/TableRegistry.h"

namespace talomir {
namespace {

using namespace declare;

// The password column keeps an Argon2id hash, never the typed password: the
// record layout keeps its 20 characters, the store keeps the whole hash.
FieldDecl passwordField() {
  FieldDecl f = str("PASSWORD_USUARIO", 20);
  f.storeLength = 128;  // crypto_pwhash_STRBYTES
  return f;
}

static const TableRegistration usuariosReg(table("Usuarios", "USU", "Usuario", 0,
    {
        fld("COD_USUARIO", T::UShort),
        str("Nombre_Usuario", 60),
        str("Login_Usuario", 20),
        passwordField(),
        fld("NIVELACCESO", T::Byte),
        fld("INACTIVO", T::Byte),
    },
    {
        key("USU01", "Codigo Interno", {up("COD_USUARIO")}, Kind::PrimaryAuto),
        key("USU02", "Nombre", {up("Nombre_Usuario")}, Kind::Dup),
        key("USU03", "Login", {up("Login_Usuario")}, Kind::Dup),
    },
    "Notas", 1000));

static const TableRegistration agendaReg(table("Agenda", "AGE", "AGENDA", 1,
    {
        fld("COD_AGENDA", T::UShort),
        str("Nombre", 40),
        str("Domicilio", 40),
        fld("COD_POSTAL", T::ULong),
        str("Telefono1", 20),
        str("TELEFONO2", 20),
        str("TELEFONO3", 20),
        str("NombreContacto", 60),
        str("EMAIL", 60),
        fld("Inactivo", T::Byte),
        fld("COD_RUBROAGENDA", T::UShort),
    },
    {
        key("AGE01", "Codigo", {up("COD_AGENDA")}, Kind::PrimaryAuto),
        key("AGE02", "Nombre", {up("Nombre")}, Kind::Dup),
        key("AGE03", "Localidad", {up("COD_POSTAL")}, Kind::Dup),
        key("AGE04", "Rubro", {up("COD_RUBROAGENDA")}, Kind::Dup),
    },
    "Notas", 1000));

static const TableRegistration rubrosAgendaReg(table("RubrosAgenda", "RAG", "RUBROSAG", 1,
    {
        fld("Cod_RubroAgenda", T::UShort),
        str("Descripcion", 60),
    },
    {
        key("RAG01", "Codigo Interno", {up("Cod_RubroAgenda")}, Kind::PrimaryAuto),
        key("RAG02", "Descripcion", {up("Descripcion")}, Kind::Dup),
    },
    "Notas", 1000));

// A town is identified by the postal code the user types: not numbered.
// COD_PROVINCIA holds the province code as decimal text, left-aligned.
static const TableRegistration localidadesReg(table("Localidades", "LOC", "Locali", 4,
    {
        fld("Cod_Postal", T::ULong),
        str("NombreLocalidad", 50),
        numText("COD_PROVINCIA", 2),
        fld("POBLACION", T::ULong),
    },
    {
        key("LOC01", "Codigo postal", {up("Cod_Postal")}, Kind::Primary),
        key("LOC02", "Provincia", {up("COD_PROVINCIA")}, Kind::Dup),
        key("LOC03", "Nombre de Localidad", {up("NombreLocalidad")}, Kind::Dup),
    }));

static const TableRegistration provinciasReg(table("Provincias", "PRV", "Provin", 0,
    {
        fld("Cod_Provincia", T::Short),
        str("Provincia", 30),
    },
    {
        key("PRV01", "Cód. de Provincia", {up("Cod_Provincia")}, Kind::PrimaryAuto),
        key("PRV02", "Nombre de Provincia", {up("Provincia")}, Kind::Dup),
    }));

// The primary key is the second key of the file; the order is kept.
static const TableRegistration agendaRecordatoriaReg(table("AgendaRecordatoria", "AGG", "AGENDARE", 3,
    {
        str("ASUNTO", 60),
        fld("CODIGOINTERNO", T::UShort),
        fld("PRIORIDAD", T::Byte),
        fld("COMPLETA", T::Byte),
        fld("FECHA", T::Date),
        fld("HORA", T::Time),
        fld("ALARMA", T::Byte),
        fld("COD_USUARIO", T::UShort),
        fld("ENEDICION", T::Byte),
    },
    {
        key("AGG01", "Por Fecha y Hora", {up("FECHA"), up("HORA")}, Kind::Dup),
        key("AGG00", "Por Codigo Interno", {up("CODIGOINTERNO")}, Kind::PrimaryAuto),
        key("AGG03", "Por Alarma", {up("ALARMA")}, Kind::Dup),
        key("AGG04", "Usuario", {up("COD_USUARIO")}, Kind::Dup),
        key("AGG06", "Alarma y Completa", {up("ALARMA"), up("COMPLETA")}, Kind::Dup),
    },
    "Notas", 1000));

static const TableRegistration temasReg(table("Temas", "TEM", "TEMAS", 0,
    {
        fld("NROINTERNOTEMA", T::ULong),
        fld("Fecha", T::Date),
        str("ARCHIVO_ADJUNTO", 255),
        fld("Inactivo", T::Byte),
        fld("Hora", T::Time),
        str("Asunto", 120),
    },
    {
        key("TEM_001", "Codigo interno del Tema", {up("NROINTERNOTEMA")}, Kind::PrimaryAuto),
        key("TEM_002", "Fecha", {up("Fecha")}, Kind::Dup),
        key("TEM_006", "Fecha y Hora", {up("Fecha"), up("Hora")}, Kind::Dup),
    },
    "Notas", 5000));

// The only table whose memo is named "Nota".
static const TableRegistration notasReg(table("Notas", "TEX", "NOTAS", 2,
    {
        str("DESCRIPCION", 60),
        fld("CODIGOINTERNO", T::UShort),
        str("ARCHIVOADJUNTO", 255),
    },
    {
        key("TEX01", "Por Codigo Interno", {up("CODIGOINTERNO")}, Kind::PrimaryAuto),
        key("TEX02", "Descripcion", {up("DESCRIPCION")}, Kind::Unique),
    },
    "Nota", 10000));

}  // namespace
}  // namespace talomir
