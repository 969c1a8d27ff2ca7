#pragma once
// Error codes the account server puts into a reply's `error` (and sends as HTTP status).
namespace com::qarn::sdk {

enum class ErrorType {
  SUCCESS = 200,
  BAD_REQUEST = 400,
  TOKEN_EXPRIED = 401,
  FORBIDDEN = 402,
  PERMISSION_DENY = 403,
  ACCOUNT_NOT_EXSITS = 404,
  ALREADY_EXSITS = 405,
  SECURITY_ANSWER_ERROR = 406,
  VERIFY_CODE_ERROR = 407,
  SOCIAL_TOKEN_ERROR = 408,
  REQUEST_LIMITED_ERROR = 409,
  EXCUTE_JOB_EXCEPTION = 410,
  ACCOUNT_EMAIL_NULL = 411,
  OLD_PASSWORD_ERROR = 412,
  PHONENUMBER_IS_NULL = 413,
  SERVER_ERROR = 500,
};

}  // namespace com::qarn::sdk
