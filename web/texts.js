// The renderer's own texts; everything else arrives from the server already translated.

const TEXTS = {
  en: {
    busy: 'Working…',
    loading: 'Loading…',
    networkError: 'The server cannot be reached. Check the network connection and try again.',
    serverError: 'The server could not complete the request (error {status}).',
    tooLarge: 'The request is larger than the server accepts.',
    sessionEnded: 'Your session has ended: {reason} A new session is starting.',
    sessionEndedNoReason: 'Your session has ended. A new session is starting.',
    forbidden: 'This page no longer belongs to your session. A new session is starting.',
    close: 'Close',
    calendar: 'Open the calendar',
    uploadChoose: 'Choose file',
    uploadChooseMany: 'Choose files',
    uploadDrop: 'or drop them here',
    uploadProgress: 'Uploading… {percent}%',
    uploadDone: 'Uploaded: {names}',
    uploadFailed: 'The upload failed.',
    uploadTooLarge: 'The file "{name}" is larger than the allowed {size}.',
    dismiss: 'Dismiss',
    retry: 'Try again',
    ok: 'OK',
    noRecords: 'No records',
    selectRow: 'Select this row',
  },
  ar: {
    busy: 'جارٍ التنفيذ…',
    loading: 'جارٍ التحميل…',
    networkError: 'تعذّر الاتصال بالخادم. تحقّق من اتصال الشبكة ثم أعد المحاولة.',
    serverError: 'تعذّر على الخادم إتمام الطلب (الخطأ {status}).',
    tooLarge: 'حجم الطلب أكبر مما يقبله الخادم.',
    sessionEnded: 'انتهت جلستك: {reason} يجري بدء جلسة جديدة.',
    sessionEndedNoReason: 'انتهت جلستك. يجري بدء جلسة جديدة.',
    forbidden: 'هذه الصفحة لم تعد تخص جلستك. يجري بدء جلسة جديدة.',
    close: 'إغلاق',
    calendar: 'فتح التقويم',
    uploadChoose: 'اختيار ملف',
    uploadChooseMany: 'اختيار ملفات',
    uploadDrop: 'أو أفلتها هنا',
    uploadProgress: 'جارٍ الرفع… {percent}%',
    uploadDone: 'تم الرفع: {names}',
    uploadFailed: 'فشل رفع الملفات.',
    uploadTooLarge: 'حجم الملف "{name}" أكبر من الحد المسموح {size}.',
    dismiss: 'إخفاء',
    retry: 'إعادة المحاولة',
    ok: 'موافق',
    noRecords: 'لا توجد بيانات',
    selectRow: 'تحديد هذا الصف',
  },
};

let lang = 'en';

export function setLanguage(code) {
  lang = String(code || 'en').toLowerCase().startsWith('ar') ? 'ar' : 'en';
}

export function language() {
  return lang;
}

export function t(key, vars) {
  let s = TEXTS[lang][key] ?? TEXTS.en[key] ?? key;
  if (vars) for (const [k, v] of Object.entries(vars)) s = s.split(`{${k}}`).join(String(v));
  return s;
}

export function fileSize(bytes) {
  const units = lang === 'ar' ? ['بايت', 'ك.ب', 'م.ب', 'ج.ب'] : ['B', 'KB', 'MB', 'GB'];
  let n = Number(bytes) || 0;
  let i = 0;
  while (n >= 1024 && i < units.length - 1) {
    n /= 1024;
    i++;
  }
  return `${i ? n.toFixed(1) : n} ${units[i]}`;
}
