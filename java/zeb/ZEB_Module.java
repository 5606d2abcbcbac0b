package zeb;

/**
 * The payment module's Java shell in package zeb; the same instances and
 * results as the default-package class ZEB_Module_RurezaruRiziMode.
 */
public class ZEB_Module {
  static {
    System.loadLibrary("ZEB_Module_RurezaruRiziMode");
  }

  public static native int ZEB_Creat();

  public static native int ZEB_Destroy(int iProcID);

  public static native int ZEB_Input(int iProcID, byte[] szKey, byte[] szValue);

  public static native byte[] ZEB_Output(int iProcID, byte[] szKey);

  public static native int ZEB_Execute(int iProcID, byte[] szWork);

  /**
   * From another thread while ZEB_Execute runs: cancels the exchange with the
   * terminal as the cashier's ESC does (the execution ends with -7004). 0, or
   * -2008 for an unknown handle; a cancel while nothing runs is forgotten.
   */
  public static native int ZEB_Cancel(int iProcID);

  /**
   * From another thread while ZEB_Execute runs: confirms on the exchange with a
   * sign pad or PIN pad as the cashier's Enter does. 0, or -2008 for an unknown
   * handle; a confirmation while nothing runs is forgotten.
   */
  public static native int ZEB_Confirm(int iProcID);
}
