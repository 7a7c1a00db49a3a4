#pragma once
// The settings record of a session, loaded from and saved to the Settings table by the
// settings store; the firm data and the mail settings are records of their own.
#include <string>

struct TCreditFooter {
    std::string Footer1, Footer2, Footer3, Footer4, Footer5;
};

struct TDebitsFooter {
    std::string Footer1, Footer2, Footer3, Footer4, Footer5;
};

// Firm data shown on the main page and printed on reports; the settings store keeps the name,
// address, phone, fax and footer text.
struct TFirmInfo {
    std::string FirmName;
    std::string Address;
    std::string Phone;
    std::string Fax;
    TCreditFooter CRFooter;
    TDebitsFooter DebFoorer;
    std::string FooterText;
};

struct TMail {
    std::string SenderAdress;
    std::string SenderPassword;
    std::string Host;
    int Port = 0;
    int ExpireDay = 0; // shown in the options screen; not stored
    std::string BCC;
    int AbsenceDay = 0;
    std::string CC;
    bool Automatic = false;
    std::string sendTime = "00:00"; // time of day from which the daily mail runs
    bool SendAutoToManager = false;
    int DayNumber = 0;
    bool SendPrevMonthReport = false;
    bool IsSentEmail = false;
};

struct TAppSetupDataRec {
    TFirmInfo FirmInfo;
    std::string Version;
    std::string Storage_path;
    int BackupLastDate = 0;
    bool DoBackup = false;
    std::string BackupPath;
    int BackupCount = 0;
    bool Enable_File_Name_Format = false;
    std::string NamePrefix;
    std::string NamePostfix;
    std::string NameSeparator;
    std::string DateFormat;
    std::string DateSeparator;
    std::string TimeFormat;
    bool Orignal_File_Name = false;
    bool Add_Date = false;
    bool Add_Time = false;
    bool Numbering = false;
    bool User_id = false;
    std::string Logopath;
    bool UseHijri = false;
    bool TimeAM_PM = false;
    bool AllowMailSender = false;
    double AutoMailSendLastDate = 0; // a date-time value
    TMail Mail;
    int Dept_Table_Id = 0;
    int Emp_Table_Id = 0;
    std::string Dept_Table;
    std::string Emp_Table;
    std::string Dept_Field_Key;
    std::string Emp_Field_Key;
    std::string Dept_Field_Name;
    std::string Emp_Field_Name;
    bool Each_treatment_type_has_a_separate_arrangement = false;
    bool Each_dept_has_separate_Order = false;
    bool Disallow_edit_treatment_ID = false;
    std::string LastBarcodeDocSerial;
    std::string LastBarcodeTreatmentSerial;
    int DepartmentClass_Id = 0;
    int EmployeeClass_Id = 0;
    std::string DepartmentClass_Name;
    std::string EmployeeClass_Name;
    std::string TreatPart1, TreatPart2, TreatPart3;
    bool UseCustomSerial = false;
    int TreatPart1Digits = 0, TreatPart2Digits = 0, TreatPart3Digits = 0;
    std::string TreatSerialSepartor;
    int DefaultPrinter = 0;
    std::string PhotosPath;
    bool SMSAllow = false;
    bool SMSSendHeader = false;
    bool SMSSendPatient = false;
    bool SMSSendDoctor = false;
    bool SMSSendClinic = false;
    bool SMSSendReservations = false;
    bool SMSSendFooter = false;
    std::string SMSHeaderStr;
    std::string SMSfooterStr;
    std::string SMSDomainName;
    std::string SMSUserName;
    std::string SMSPassword;
    std::string SMSSenderName;
    int SMSLang = 0;
    bool smsUniFormat = false;
    bool ForceChangeServiceCostinNoraml = false;
    bool AllowSharePoint = false;
    std::string SP_MainSiteUrl;
    std::string SP_USERNAME;
    std::string SP_PASSWORD;
    std::string SpUser_DOMAIN;
    std::string Upload_File_FolderName;
    bool ISOverShar2010 = false;
};
